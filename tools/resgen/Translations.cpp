// "Translations.proto": the translated strings resource with one language, English, read from
// the text table beside the generator.

#include "ResGen.h"

#include <fstream>
#include <sstream>

namespace resgen {

namespace {

// UTF-16 units of a UTF-8 text (4-byte sequences count two).
uint32_t Utf16Units(const std::string& s)
{
    uint32_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            n += c >= 0xF0 ? 2 : 1;
    return n;
}

} // namespace

bool WriteTranslations(const std::string& tablePath, const std::string& outPath)
{
    std::ifstream in(tablePath);
    if (!in)
        return false;
    std::vector<uint32_t> ids;
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return false;
        ids.push_back(uint32_t(std::stoul(line.substr(0, tab), nullptr, 16)));
        texts.push_back(line.substr(tab + 1));
    }
    if (ids.empty())
        return false;

    // The strings block: every text with its NUL, its byte and UTF-16 unit counts, and the mask
    // that marks every text translated.
    Bytes data;
    uint32_t units = 0;
    for (const std::string& t : texts) {
        data += t;
        data.push_back('\0');
        units += Utf16Units(t) + 1;
    }
    std::vector<uint32_t> words((texts.size() + 31) / 32, 0);
    for (size_t i = 0; i < texts.size(); ++i)
        words[i / 32] |= 1u << (i % 32);
    Bytes mask;
    Varint(mask, 0);
    Varint(mask, words.size());
    Varint(mask, texts.size());
    for (uint32_t w : words)
        Varint(mask, w);
    Bytes buffer;
    VarintField(buffer, 1, data.size());
    VarintField(buffer, 2, units);
    Field(buffer, 3, data);
    Field(buffer, 4, mask);

    Bytes record;
    Field(record, 1, "eng");
    Field(record, 2, "English");
    Field(record, 3, buffer);
    Bytes top;
    Field(top, 1, Packed(ids));
    Field(top, 2, record);
    return WriteFile(outPath, Group(top));
}

} // namespace resgen
