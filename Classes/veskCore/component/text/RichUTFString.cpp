/*
 * Works out a typewriter's texts in advance, so that showing a step is only a lookup. The
 * constructor unescapes the source, finds the visible runs between tags and, for each letter,
 * joins all that precedes its run, the run's letters so far and the tags that follow. UTFString
 * does the splitting, so multi-byte letters stay whole. For "<b>Hi</b>" the steps are "<b>H</b>"
 * and "<b>Hi</b>".
 */
#include "veskCore/component/text/RichUTFString.h"

#include "veskCore/component/text/UTFString.h"

namespace {

const std::string kEmpty;

struct Segment {
    std::size_t begin, end; // the text between a ">" and the next "<"
};

// Every shortest ">...<" in order, the way a lazy ">(.*?)<" search steps through the text.
std::vector<Segment> findSegments(const std::string& text) {
    std::vector<Segment> segments;
    std::size_t from = 0;
    while (true) {
        const std::size_t open = text.find('>', from);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('<', open + 1);
        if (close == std::string::npos) break;
        if (close > open + 1) segments.push_back({open + 1, close});
        from = close + 1;
    }
    return segments;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // Resumes after the inserted text, so a replacement is not scanned again; `from` must not be
    // empty.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

void RichUTFString::convertStringToXml(std::string& text) {
    replaceAll(text, "&lt;", "<");
    replaceAll(text, "&gt;", ">");
}

RichUTFString::RichUTFString(const std::string& text) : _source(text) {
    convertStringToXml(_source);
    const std::vector<Segment> segments = findSegments(_source);
    // tails[k]: what follows segment k once the later segments are emptied.
    std::vector<std::string> tails(segments.size());
    std::string tail;
    // Goes backwards because each tail extends the one after it; later segments lose their letters
    // but keep their tags.
    for (std::size_t k = segments.size(); k-- > 0;) {
        const std::size_t next = k + 1 < segments.size() ? segments[k + 1].begin : _source.size();
        tail = _source.substr(segments[k].end, next - segments[k].end) + tail;
        tails[k] = tail;
    }
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const std::string head = _source.substr(0, segments[k].begin);
        const UTFString letters(_source.substr(segments[k].begin, segments[k].end - segments[k].begin));
        std::string shown;
        for (const std::string& letter : letters.getLetters()) {
            // Every step is a full copy of the text, so the count is capped: after 4095 steps the
            // next one is the whole source.
            if (_letters.size() + 1 >= kMaxSteps) {
                _letters.push_back(_source);
                return;
            }
            shown += letter;
            _letters.push_back(head + shown + tails[k]);
        }
    }
}

const std::string& RichUTFString::getLetters(std::size_t i) const {
    if (_letters.empty()) return kEmpty;
    return i < _letters.size() ? _letters[i] : _letters.back();
}
