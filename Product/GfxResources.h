#pragma once
// The graphic sets made at build time (Tools/gfx), in the directory's row order: the brush set,
// the fonts, the image sets. The symbols are those Product/CMakeLists.txt embeds them under.
#define DRAVEL_GFX_RESOURCES(X)                                                                     \
    X(Gfx_Brushes_brushes, "../../../Gfx/Brushes/brushes.bs")                                       \
    X(Gfx_Fonts_base_b, "../../../Gfx/Fonts/base_b.fnt")                                             \
    X(Gfx_Fonts_base, "../../../Gfx/Fonts/base.fnt")                                                 \
    X(Gfx_Fonts_compact, "../../../Gfx/Fonts/compact.fnt")                                           \
    X(Gfx_Fonts_micro, "../../../Gfx/Fonts/micro.fnt")                                               \
    X(Gfx_Fonts_micro_sm, "../../../Gfx/Fonts/micro-sm.fnt")                                         \
    X(Gfx_Fonts_small, "../../../Gfx/Fonts/small.fnt")                                               \
    X(Gfx_Fonts_title, "../../../Gfx/Fonts/title.fnt")                                               \
    X(Gfx_Imagesets_button, "../../../Gfx/Imagesets/button.is")                                      \
    X(Gfx_Imagesets_buttonab, "../../../Gfx/Imagesets/buttonab.is")                                  \
    X(Gfx_Imagesets_checkbox, "../../../Gfx/Imagesets/checkbox.is")                                  \
    X(Gfx_Imagesets_colorpicker, "../../../Gfx/Imagesets/colorpicker.is")                            \
    X(Gfx_Imagesets_csurface, "../../../Gfx/Imagesets/csurface.is")                                  \
    X(Gfx_Imagesets_csurfacebg, "../../../Gfx/Imagesets/csurfacebg.is")                              \
    X(Gfx_Imagesets_editbox, "../../../Gfx/Imagesets/editbox.is")                                    \
    X(Gfx_Imagesets_frame, "../../../Gfx/Imagesets/frame.is")                                        \
    X(Gfx_Imagesets_groupcaption, "../../../Gfx/Imagesets/groupcaption.is")                          \
    X(Gfx_Imagesets_knob, "../../../Gfx/Imagesets/knob.is")                                          \
    X(Gfx_Imagesets_levelmeter, "../../../Gfx/Imagesets/levelmeter.is")                              \
    X(Gfx_Imagesets_listoutline, "../../../Gfx/Imagesets/listoutline.is")                            \
    X(Gfx_Imagesets_multichange, "../../../Gfx/Imagesets/multichange.is")                            \
    X(Gfx_Imagesets_popup2, "../../../Gfx/Imagesets/popup2.is")                                      \
    X(Gfx_Imagesets_popup, "../../../Gfx/Imagesets/popup.is")                                        \
    X(Gfx_Imagesets_ruler, "../../../Gfx/Imagesets/ruler.is")                                        \
    X(Gfx_Imagesets_screenshots, "../../../Gfx/Imagesets/screenshots.is")                            \
    X(Gfx_Imagesets_scroller, "../../../Gfx/Imagesets/scroller.is")                                  \
    X(Gfx_Imagesets_shadow, "../../../Gfx/Imagesets/shadow.is")                                      \
    X(Gfx_Imagesets_shadowhard, "../../../Gfx/Imagesets/shadowhard.is")                              \
    X(Gfx_Imagesets_shadowknob, "../../../Gfx/Imagesets/shadowknob.is")                              \
    X(Gfx_Imagesets_statusbar, "../../../Gfx/Imagesets/statusbar.is")                                \
    X(Gfx_Imagesets_texture, "../../../Gfx/Imagesets/texture.is")                                    \
    X(Gfx_Imagesets_quenlor, "../../../Gfx/Imagesets/quenlor.is")
