// Typing into a text field through the editor's input path: each key reaches the window's content
// view as the window system delivers it, is translated and dispatched by the window renderer to
// the focused text view and edits its text; every key is followed by a frame rendered and painted,
// as a host shows one. The field is 200 × 32 without wrapping, as the editor's text field is.
// BM_TextTyping/N types N keys into an empty field and reports µs per key: a per-key cost that
// grows with N means some step of a key works on the whole text.
#include "TextViewBenchRig.h"

#include "CEditorContentView.h"
#include "CWindowRenderer.h"
#include "NativeKeyEvent.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

using namespace lumo;

namespace {

class TextTypingRig : public TextViewBenchRig {
public:
    TextTypingRig()
    {
        if (!opened)
            return;
        renderer = rendererOf(window);
        field = makeTextView("test:tv-field", "field", {{"width", "200"}, {"height", "32"}});
        if (renderer == nullptr || field == nullptr || focusField(field) != 0)
            return;
        ok = field->getIsFocused();
    }

    void type(int keys)
    {
        for (int i = 0; i < keys; ++i) {
            // A word of five letters and a blank, so that the text has word breaks to find.
            const char16_t c = i % 6 == 5 ? u' ' : static_cast<char16_t>(u'a' + i % 26);
            renderer->getContentView()->onKey(NativeKeyEvent{0, std::u16string(1, c), 0});
            layout();
            renderPass(renderer);
            paint(renderer);
        }
    }

    int length() const
    {
        CTextEditor* e = field->getEditor();
        e->update();
        return e->getParagraphCount() > 0 ? e->paragraphs[0].text.getLength() : 0;
    }

    CWindowRenderer* renderer = nullptr;
    textviewtest::CRecordingTextView* field = nullptr;
    bool ok = false;
};

void BM_TextTyping(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    int typed = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<TextTypingRig>();
        state.ResumeTiming();
        if (!rig->ok) {
            state.SkipWithError("the text field did not take the focus");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        rig->type(keys);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        typed = rig->length();
        rig.reset();
        state.ResumeTiming();
    }
    if (typed != keys)
        state.SkipWithError(("the field took " + std::to_string(typed) + " keys").c_str());
    if (state.iterations() > 0)
        state.counters["us/key"] = seconds * 1e6 / (static_cast<double>(keys) * state.iterations());
}
BENCHMARK(BM_TextTyping)->Arg(8000)->Arg(16000)->Arg(32000)->Arg(64000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
