// Typing into the code view: a generated file of 10,000 lines with comments and strings, 200
// letters typed in the middle, each timed from the key to the view drawn again (colouring and
// hanging indents included). Anchor: a plain rich-text editor with a highlighter of the same rules
// (keywords, strings, line and block comments) on the same file, given the same keys. Also the
// file loaded into either until it is drawn.

#include "Projekta/CodeView/SRCodeTextView.h"

#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextEdit>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int typedLetters = 200;

std::string generatedFile(int lines)
{
    std::string text = "// Generated.\n#include <stdio.h>\n\n";
    for (int line = 3; line < lines;) {
        text += "/* Function " + std::to_string(line) + " { in a comment } */\n";
        text += "static int function" + std::to_string(line) + "(int value, const char *name)\n{\n";
        text += "    if (value > 0) {\n        printf(\"value %d: \\\"}\\\" %s\", value, name); // a { comment\n";
        text += "        return function" + std::to_string(line) + "(value - 1, \"'\");\n    }\n    return 0;\n}\n";
        line += 10;
    }
    return text;
}

// The same rules as the code view's colouring.
class AnchorHighlighter : public QSyntaxHighlighter {
public:
    explicit AnchorHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
    {
        keyword.setForeground(QColor(100, 0, 117));
        literal.setForeground(QColor(126, 0, 0));
        comment.setForeground(QColor(0, 126, 11));
    }

protected:
    void highlightBlock(const QString& text) override
    {
        static const QRegularExpression keywords(QStringLiteral("\\b(return|while|for|if|else|do|break|continue|switch|case|default|void|int|"
                                                                "float|double|short|char|unsigned|static|extern|struct|sizeof|enum|typedef)\\b"));
        static const QRegularExpression literals(QStringLiteral("@?\"(\\\\.|[^\"\\\\])*\"?"));
        static const QRegularExpression lineComment(QStringLiteral("//[^\\n]*"));
        for (auto match = keywords.globalMatch(text); match.hasNext();) {
            auto found = match.next();
            setFormat(static_cast<int>(found.capturedStart()), static_cast<int>(found.capturedLength()), keyword);
        }
        for (auto match = literals.globalMatch(text); match.hasNext();) {
            auto found = match.next();
            setFormat(static_cast<int>(found.capturedStart()), static_cast<int>(found.capturedLength()), literal);
        }
        for (auto match = lineComment.globalMatch(text); match.hasNext();) {
            auto found = match.next();
            setFormat(static_cast<int>(found.capturedStart()), static_cast<int>(found.capturedLength()), comment);
        }
        // Block comments carry over lines through the block state.
        int start = previousBlockState() == 1 ? 0 : static_cast<int>(text.indexOf(QStringLiteral("/*")));
        setCurrentBlockState(0);
        while (start >= 0) {
            const int close = static_cast<int>(text.indexOf(QStringLiteral("*/"), start + (previousBlockState() == 1 && start == 0 ? 0 : 2)));
            const int end = close < 0 ? static_cast<int>(text.size()) : close + 2;
            setFormat(start, end - start, comment);
            if (close < 0) {
                setCurrentBlockState(1);
                break;
            }
            start = static_cast<int>(text.indexOf(QStringLiteral("/*"), end));
        }
    }

private:
    QTextCharFormat keyword;
    QTextCharFormat literal;
    QTextCharFormat comment;
};

// The processor time of this thread: on a machine shared with other work, a key's wall time also
// holds the time other processes had the processor.
double threadProcessorMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Times each key from its event to the editor's synchronous repaint; the counters are the median
// and the worst key in milliseconds, of wall time and of the thread's processor time.
template <class Press>
void typeAndTime(benchmark::State& state, QWidget& drawn, Press press)
{
    std::vector<double> milliseconds;
    std::vector<double> processorMilliseconds;
    for (auto _ : state) {
        milliseconds.clear();
        processorMilliseconds.clear();
        for (int letter = 0; letter < typedLetters; ++letter) {
            QElapsedTimer timer;
            const double processorStart = threadProcessorMilliseconds();
            timer.start();
            press(static_cast<char>('a' + letter % 26));
            drawn.repaint();
            milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            processorMilliseconds.push_back(threadProcessorMilliseconds() - processorStart);
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::sort(processorMilliseconds.begin(), processorMilliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["worst_ms"] = milliseconds.back();
    state.counters["median_cpu_ms"] = processorMilliseconds[processorMilliseconds.size() / 2];
    state.counters["worst_cpu_ms"] = processorMilliseconds.back();
}

void CodeViewTyping(benchmark::State& state)
{
    auto window = makeShownWindow(makeRect(0, 0, 800, 600));
    auto view = make<SRCodeTextView>(makeRect(0, 0, 800, 600));
    window->setContentView(view.get());
    view->setString(*String::withUTF8(generatedFile(10000)));
    window->makeFirstResponder(view.get());
    const std::string text = view->string()->utf8();
    view->setPositionOfInsertationPoint(text.find("return function5001") + 6, false);
    deliverPostedInput();
    typeAndTime(state, *topLevelWidgetOfWindow(*window), [&](char letter) {
        postKey(*window, Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)));
        postKey(*window, Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)), true);
        deliverPostedInput();
    });
    window->close();
}

void AnchorHighlightedEditorTyping(benchmark::State& state)
{
    QTextEdit editor;
    editor.resize(800, 600);
    AnchorHighlighter highlighter(editor.document());
    editor.setPlainText(QString::fromStdString(generatedFile(10000)));
    editor.show();
    // With 1 the editor lays the whole text out first, as it does soon after loading when the
    // program is idle; with 0 it lays out only what is shown and before the typing place.
    if (state.range(0) == 1)
        editor.document()->pageCount();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(static_cast<int>(editor.toPlainText().indexOf(QStringLiteral("return function5001"))) + 6);
    editor.setTextCursor(cursor);
    editor.setFocus();
    typeAndTime(state, editor, [&](char letter) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)));
        QApplication::sendEvent(&editor, &press);
        QApplication::sendEvent(&editor, &release);
    });
}

// Loading the file into a shown view until it is drawn, coloured and laid out whole.
void CodeViewLoading(benchmark::State& state)
{
    auto window = makeShownWindow(makeRect(0, 0, 800, 600));
    auto view = make<SRCodeTextView>(makeRect(0, 0, 800, 600));
    window->setContentView(view.get());
    const Ref<String> text = String::withUTF8(generatedFile(10000));
    for (auto _ : state) {
        view->setString(*""_s);
        view->setString(*text);
        topLevelWidgetOfWindow(*window)->repaint();
    }
    window->close();
}

void AnchorHighlightedEditorLoading(benchmark::State& state)
{
    QTextEdit editor;
    editor.resize(800, 600);
    AnchorHighlighter highlighter(editor.document());
    editor.show();
    const QString text = QString::fromStdString(generatedFile(10000));
    for (auto _ : state) {
        editor.clear();
        editor.setPlainText(text);
        editor.document()->pageCount();
        editor.repaint();
    }
}

} // namespace

BENCHMARK(CodeViewLoading)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorHighlightedEditorLoading)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CodeViewTyping)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorHighlightedEditorTyping)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
