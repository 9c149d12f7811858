#pragma once
// Base of the per-channel sample processors: the plain block loop over the derived class's
// per-sample step. The derived class T supplies a nested type T::CLoop, made from the object
// (coefficients and state copied to locals, so that the loop keeps them in registers), with
// `double sample(double x)` for one sample and `void save(T&) const` to store the state back.
namespace lumo {

template <class T>
class CDSPMod {
public:
    // Processes count samples of in into out (they may be the same array); a count of 0 or
    // less does nothing.
    void processBlock(const double* in, double* out, int count)
    {
        if (count <= 0)
            return;
        T& self = static_cast<T&>(*this);
        typename T::CLoop loop(self);
        for (int i = 0; i < count; ++i)
            out[i] = loop.sample(in[i]);
        loop.save(self);
    }
};

} // namespace lumo
