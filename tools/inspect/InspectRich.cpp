// inspect rich TEXT WIDTH [--per-char] [--single-line]: lays out tagged text at
// a width and prints its rows, each renderer with its place and size, the
// text size and the letter count, all from the label metric model. A TEXT of
// @FILE reads the text from that file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Inspect.h"
#include "eng/Label.h"
#include "eng/RenderView.h"
#include "eng/Sprite.h"
#include "veskCore/component/ui/richtext/RichText.h"

namespace inspect {
namespace {

// Inclusive upper bound, checked while WIDTH is still an integer and before it becomes a float.
constexpr int kMaxWidth = 100000;
// Applies to text read from a file; text given on the command line is not measured.
constexpr std::size_t kMaxTextBytes = 64 * 1024;

// "@notes.txt" reads notes.txt, while any other argument is the text itself, unchanged. Text that
// starts with @ therefore has to come from a file. Line ends at the very end of a file are
// stripped, so an editor's final newline does not reach the layout.
bool readText(const std::string& argument, std::string& text, std::ostream& err) {
    if (argument.empty() || argument[0] != '@') {
        text = argument;
        return true;
    }
    // Binary mode keeps line ends as they are in the file, so the limit counts the file's real
    // bytes.
    std::ifstream in(argument.substr(1), std::ios::binary);
    if (!in) {
        err << "inspect rich: cannot read " << argument.substr(1) << "\n";
        return false;
    }
    std::istreambuf_iterator<char> it(in), end;
    // Reads at most one byte past the limit. That byte is enough to tell a file of exactly 65536
    // bytes, which passes, from a longer one, without reading a huge file to its end.
    for (; it != end && text.size() <= kMaxTextBytes; ++it) text += *it;
    if (text.size() > kMaxTextBytes) {
        err << "inspect rich: a text of more than " << kMaxTextBytes << " bytes\n";
        return false;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return true;
}

// The %g format keeps six significant digits and drops trailing zeros, so 40 prints as "40" and
// 12.5 as "12.5". The output stays short and easy to compare between runs.
std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// The kind is found by casting, label first and then sprite; whatever is neither prints as "node".
// Place and size come from the bounding box, so they are in the coordinates of the renderer's
// parent.
void printRenderer(std::ostream& out, eng::Node* node) {
    const eng::Rect box = node->getBoundingBox();
    out << "  ";
    if (auto* label = dynamic_cast<eng::Label*>(node)) {
        out << "text \"" << label->getString() << "\" size " << number(label->getRenderingFontSize()) << " color "
            << qk::RichText::stringWithColor3B(label->getColor());
        if (label->isBold()) out << " bold";
        if (label->isItalics()) out << " italic";
        if (label->isUnderline()) out << " underline";
        if (label->isStrikethrough()) out << " del";
        if (label->isOutlineEnabled()) out << " outline";
        if (label->isShadowEnabled()) out << " shadow";
        if (label->isGlowEnabled()) out << " glow";
    } else if (dynamic_cast<eng::Sprite*>(node)) {
        out << "image";
    } else {
        out << "node";
    }
    out << " at " << number(box.origin.x) << "," << number(box.origin.y) << " size " << number(box.size.width) << "x"
        << number(box.size.height) << "\n";
}

// Returns 2 for bad arguments, an unreadable text or a session that does not start. Once the text
// is laid out the result is 0, whatever the rows look like.
int runRich(Context& context) {
    int width = 0;
    // The argument count is tested first, which makes args[1] here and args[0] further down valid
    // to read.
    if (context.args.size() < 2 || !parseInt(context.args[1], width) || width < 0 || width > kMaxWidth) {
        context.err << "inspect rich: TEXT WIDTH (0 to " << kMaxWidth << ")\n";
        return 2;
    }
    bool perChar = false, singleLine = false;
    // Options are accepted only after TEXT and WIDTH, in either order. An unknown one stops the
    // command before the file is read or the session started.
    for (std::size_t i = 2; i < context.args.size(); ++i) {
        if (context.args[i] == "--per-char") {
            perChar = true;
        } else if (context.args[i] == "--single-line") {
            singleLine = true;
        } else {
            context.err << "inspect rich: unknown option " << context.args[i] << "\n";
            return 2;
        }
    }
    std::string text;
    if (!readText(context.args[0], text, context.err)) return 2;
    Session session;
    std::string error;
    if (!session.start(context.sessionOptions(), error)) {
        context.err << "inspect: " << error << "\n";
        return 2;
    }
    eng::RefPtr<qk::RichText> rich(qk::RichText::create());
    // Width, wrap mode and text must all be set before formatText(), because the rows printed
    // below are the result of that call.
    rich->setContentSize(eng::Size(static_cast<float>(width), 0));
    // WIDTH is still required with --single-line, and still printed in the heading.
    rich->ignoreContentAdaptWithSize(singleLine);
    if (perChar) rich->setWrapMode(qk::RichText::WRAP_PER_CHAR);
    // A handler that does nothing, so that no link in the text opens through it.
    rich->setOpenUrlHandler([](const std::string&) {});
    rich->appendXML(text);
    rich->formatText();

    context.out << "width " << width << (perChar ? " per char" : " per word") << (singleLine ? " single line" : "")
                << ", " << rich->getElements().size() << " elements\n";
    const auto& rows = rich->getRowsForTests();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        context.out << "row " << i << ":\n";
        for (const auto& renderer : rows[i]) printRenderer(context.out, renderer.get());
    }
    // Asked of the label itself rather than taken from the rows printed above, so the two can be
    // compared.
    context.out << "rows " << rich->getRenderElementsRowCount() << "\n";
    context.out << "text size " << number(rich->getTextSize().width) << "x" << number(rich->getTextSize().height)
                << "\n";
    context.out << "letters " << rich->getAllLetters().size() << "\n";
    return 0;
}

// Registration happens as this constant is initialised, which is how runRich becomes reachable by
// name.
const bool kRegistered = registerCommand(
    {"rich",
     "TEXT|@FILE WIDTH [--per-char] [--single-line]: lays out tagged text at a width and prints its rows, sizes and "
     "letter count",
     runRich});

} // namespace
} // namespace inspect
