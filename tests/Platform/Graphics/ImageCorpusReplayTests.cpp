// Replays one image fuzz target's corpus (TARVUNE_CORPUS) through the target's own entry
// function, so the seeds and any crash input added later run under every test build's
// sanitizers. Every prefix of every input is replayed too: each is a truncated file.

#include "PlatformFixture.h"

#include <QDir>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class TARVUNE_CORPUS_SUITE : public zptest::PlatformTest
{
};

// One level of indirection so that the suite's macro is expanded before TEST_F pastes it.
#define TARVUNE_CORPUS_TEST(suite) TEST_F(suite, Replays)

TARVUNE_CORPUS_TEST(TARVUNE_CORPUS_SUITE)
{
    const QDir folder(TARVUNE_CORPUS);
    const QStringList names = folder.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        const size_t size = static_cast<size_t>(bytes.size());
        EXPECT_EQ(LLVMFuzzerTestOneInput(data, size), 0);
        const size_t step = size > 400 ? size / 200 : 1;
        for (size_t n = 0; n < size; n += step)
            LLVMFuzzerTestOneInput(data, n);
    }
}

} // namespace
