# Shared by the scripts: the repository root and a ccache set up so that clones in other folders
# share one cache (paths in objects are repository-relative).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
jobs=$(nproc 2>/dev/null || echo 4)

# configure <build dir> <cmake args...>
configure() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}
