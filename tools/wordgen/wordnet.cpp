/*
 * Ranks English words by how often WordNet's sense counts tag them and gives each a definition as
 * JSON. The tag counts from cntlist.rev are summed per word and part of speech, and words outside
 * the game's list are dropped. For each remaining word, the index file of its most used part of
 * speech gives a byte offset, and the data file of the same part has the gloss at that offset.
 * Counts, offsets and data texts are all arrays indexed in the order of kParts, so one index means
 * the same part of speech in each.
 */
#include "tools/wordgen/wordnet.h"

#include "tools/wordgen/word_sources.h"
#include "words/word_digest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <set>
#include <string_view>

namespace wordgen {
namespace {

// Only the lower limit is set here; the upper one comes from upperEnglish, which also filters the
// words.
constexpr std::size_t kMinInfoLetters = 3;

struct PartOfSpeech {
    std::string_view file;  // Suffix of the index and data files
    std::string_view name;  // As written in the word info
};

// In this order ties between parts of speech are settled.
constexpr std::array<PartOfSpeech, 4> kParts{{
    {"noun", "noun"}, {"verb", "verb"}, {"adj", "adjective"}, {"adv", "adverb"},
}};

// The fields are views into the line, so they last only as long as the text behind it. Runs of
// spaces and spaces at either end give no empty fields.
std::vector<std::string_view> splitSpaces(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
        if (i > start) {
            fields.push_back(line.substr(start, i - start));
        }
    }
    return fields;
}

template <typename T>
bool parseNumber(std::string_view text, T& out) {
    // The whole field must be a number: "12" is accepted, while "12a", an empty field and a value
    // too large for T are not. Leading zeros are read as decimal, which the zero-padded offsets of
    // the index files need.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Index of the part of speech of a sense key's synset type (1 noun, 2 verb, 3 adjective,
// 4 adverb, 5 adjective satellite); -1 for anything else.
int partOfSense(char synsetType) {
    // The results are indexes into kParts, so the two must change together. Satellites share index
    // 2 with adjectives because WordNet keeps both in its adj files.
    switch (synsetType) {
        case '1': return 0;
        case '2': return 1;
        case '3':
        case '5': return 2;
        case '4': return 3;
        default: return -1;
    }
}

using Counts = std::array<long, kParts.size()>;

// Sums the tag counts of cntlist.rev per word and part of speech, for plain words only.
std::map<std::string, Counts> tagCounts(std::string_view text) {
    std::map<std::string, Counts> counts;
    words::forEachLine(text, [&counts](std::string_view line) {
        const auto fields = splitSpaces(line);
        long tags = 0;
        // A line holds a sense key, a sense number and a tag count. For example, "run%2:38:00:: 1
        // 106" adds 106 to the verb count of "run", as the digit after the percent sign is the
        // synset type.
        if (fields.size() != 3 || !parseNumber(fields[2], tags)) {
            return;
        }
        const std::string_view key = fields[0];
        const std::size_t percent = key.find('%');
        if (percent == std::string_view::npos || percent + 1 >= key.size()) {
            return;
        }
        const int part = partOfSense(key[percent + 1]);
        const std::string_view lemma = key.substr(0, percent);
        // upperEnglish serves only as a filter here, turning away entries with underscores,
        // hyphens or digits. englishWordInfo relies on this when it upper-cases the same words
        // again.
        if (part < 0 || lemma.size() < kMinInfoLetters || !upperEnglish(lemma)) {
            return;
        }
        // A new entry starts with zeros, and the senses of one word add up across lines.
        auto& c = counts[std::string(lemma)];
        c[static_cast<std::size_t>(part)] += tags;
    });
    return counts;
}

// The first synset offset of each wanted word in one index file.
std::map<std::string, std::size_t, std::less<>> firstSynsets(std::string_view indexText,
                                                             const std::set<std::string, std::less<>>& wanted) {
    std::map<std::string, std::size_t, std::less<>> offsets;
    words::forEachLine(indexText, [&](std::string_view line) {
        if (line.empty() || line[0] == ' ') {
            return;  // Licence header
        }
        const auto fields = splitSpaces(line);
        std::size_t pointers = 0;
        std::size_t offset = 0;
        // Six fields come before the first offset even when there are no pointers. The test
        // against `wanted` keeps the map down to the words that will be looked up.
        if (fields.size() < 6 || !wanted.contains(fields[0]) || !parseNumber(fields[3], pointers)) {
            return;
        }
        // lemma pos synset_cnt p_cnt [pointers] sense_cnt tagsense_cnt offsets...
        const std::size_t first = 4 + pointers + 2;
        // Four fields, the pointers and two counts come first, so with 3 pointers the first offset
        // is field 9, counted from 0.
        if (first < fields.size() && parseNumber(fields[first], offset)) {
            offsets.emplace(std::string(fields[0]), offset);
        }
    });
    return offsets;
}

// The definition part of the gloss of the synset at a byte offset of a data file.
std::string definitionAt(std::string_view data, std::size_t offset) {
    // An empty result means that there is no usable definition, and the caller then passes the
    // word over.
    if (offset >= data.size()) {
        return {};
    }
    std::string_view line = data.substr(offset);
    line = line.substr(0, line.find('\n'));
    const std::size_t bar = line.find(" | ");
    if (bar == std::string_view::npos) {
        return {};
    }
    std::string_view gloss = line.substr(bar + 3);
    // Examples follow the definition, each in double quotes after a semicolon.
    gloss = gloss.substr(0, gloss.find("; \""));
    // A gloss that opens with a quotation holds an example and no definition.
    if (gloss.starts_with('"')) {
        return {};
    }
    // What is left may end in blanks or a semicolon: `move fast; "he ran"` was already cut to
    // `move fast`, but a gloss without examples still has the spaces that end its line.
    while (!gloss.empty() && (gloss.back() == ' ' || gloss.back() == ';')) {
        gloss.remove_suffix(1);
    }
    return std::string(gloss);
}

std::size_t bestPart(const Counts& c) {
    // max_element returns the first of equal maxima, so counts of 5, 5, 0, 0 choose the noun.
    return static_cast<std::size_t>(std::max_element(c.begin(), c.end()) - c.begin());
}

long total(const Counts& c) {
    long sum = 0;
    for (long v : c) {
        sum += v;
    }
    return sum;
}

}  // namespace

// `englishWords` must be sorted by bytes, because it is searched by bisection. When a file cannot
// be read, the result has an error and no JSON.
WordInfoResult englishWordInfo(const std::filesystem::path& wordnetDir,
                               const std::vector<std::string>& englishWords, std::size_t count) {
    const auto cntlist = readFile(wordnetDir / "cntlist.rev");
    if (!cntlist) {
        return {{}, 0, "cannot read " + (wordnetDir / "cntlist.rev").string()};
    }
    struct Candidate {
        std::string word;
        Counts counts;
    };
    std::vector<Candidate> candidates;
    for (auto& [word, counts] : tagCounts(*cntlist)) {
        const auto upper = upperEnglish(word);
        // Words with no tags at all are left out, as they have no rank. `upper` holds a value here
        // because tagCounts kept only words that upperEnglish accepts.
        if (total(counts) > 0 &&
            std::binary_search(englishWords.begin(), englishWords.end(), *upper)) {
            candidates.push_back({word, counts});
        }
    }
    // The map delivered the words in alphabetical order, and the stable sort keeps that order
    // among equal totals, so the choice at the cut-off is the same on every run.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return total(a.counts) > total(b.counts);
    });

    // Words are taken in rank order; one without a usable gloss gives way to the next.
    std::array<std::string, kParts.size()> dataTexts;
    std::array<std::map<std::string, std::size_t, std::less<>>, kParts.size()> offsets;
    std::array<std::set<std::string, std::less<>>, kParts.size()> wanted;
    for (const auto& c : candidates) {
        // A word is looked up only under its most used part of speech. If no definition is found
        // there, the other parts are not tried.
        wanted[bestPart(c.counts)].insert(c.word);
    }
    for (std::size_t p = 0; p < kParts.size(); ++p) {
        const std::string suffix(kParts[p].file);
        const auto index = readFile(wordnetDir / ("index." + suffix));
        auto data = readFile(wordnetDir / ("data." + suffix));
        if (!index || !data) {
            return {{}, 0, "cannot read the WordNet files in " + wordnetDir.string()};
        }
        offsets[p] = firstSynsets(*index, wanted[p]);
        dataTexts[p] = std::move(*data);
    }

    std::vector<std::array<std::string, 3>> rows;
    for (const auto& c : candidates) {
        if (rows.size() >= count) {
            break;
        }
        const std::size_t p = bestPart(c.counts);
        const auto it = offsets[p].find(c.word);
        if (it == offsets[p].end()) {
            continue;
        }
        std::string definition = definitionAt(dataTexts[p], it->second);
        if (!definition.empty()) {
            rows.push_back({c.word, std::move(definition), std::string(kParts[p].name)});
        }
    }
    // Rank decided which words got in; the output is ordered by word, the first element of each
    // row.
    std::sort(rows.begin(), rows.end());

    auto json = nlohmann::ordered_json::array();
    for (const auto& [word, meaning, kind] : rows) {
        json.push_back({{"kelime", word}, {"anlam", meaning}, {"baslikTur", kind}});
    }
    WordInfoResult result;
    result.count = rows.size();
    // Bytes that are not valid UTF-8 are replaced, where the default handler would throw. The
    // ordered JSON type keeps the keys in the order given above.
    result.json = json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    // The JSON is filled in even when there are too few rows, so callers must check ok() before
    // using it.
    if (result.count < count) {
        result.error = "only " + std::to_string(result.count) + " words with a gloss";
    }
    return result;
}

}  // namespace wordgen
