// The namespace's meta-object is produced by moc from tarvune.h; this unit gives it a home.
#include "tarvune.h"
