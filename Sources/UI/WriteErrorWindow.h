#pragma once
// A write the user caused and a store refused, told in the editor's error window over the window
// of the view: the message of the chain (the text its writer made for the user), also logged.
namespace lumo {

class CView;

void showWriteError(CView& view, long error);

} // namespace lumo
