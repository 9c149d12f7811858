// The evaluation of one curve: the grid, the designs and the sections' responses.
#include "CFilterResponse.h"

#include "CConsole.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "CWorkerThreadPool.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CFilterResponse")

namespace lumo {

void calcFIRFilterResponse(const double* coeffs, int count, double omega, double& re, double& im)
{
    // Each step uses z(k+1) = 2 cos w z(k) - z(k-1). For w = pi / 2 and coefficients 1 and 1, z
    // runs 1, then j, so the sum is 1 + j and its squared magnitude 2. A count of zero gives 0.
    const double c = std::cos(omega);
    const double twoCos = 2.0 * c;
    // z(k-1) and z(k), starting from z(-1) = e^(-jw) and z(0) = 1.
    double prevRe = c, prevIm = -std::sin(omega);
    double curRe = 1.0, curIm = 0.0;
    re = 0.0;
    im = 0.0;
    for (int k = 0; k < count; ++k) {
        re += coeffs[k] * curRe;
        im += coeffs[k] * curIm;
        const double nextRe = twoCos * curRe - prevRe;
        const double nextIm = twoCos * curIm - prevIm;
        prevRe = curRe;
        prevIm = curIm;
        curRe = nextRe;
        curIm = nextIm;
    }
}

CFilterResponse::CGrid CFilterResponse::computeGrid(double lowest, double highest, int requested, double sampleRate)
{
    CGrid grid;
    grid.firstAngle = TwoPi * lowest / sampleRate;
    // For 20 to 20000 Hz and 4 points the ratio is 1000^(1/3) = 10. At 48000 Hz all of 20, 200,
    // 2000 and 20000 fit; at 8000 Hz log10(4000 / 20) is about 2.3, rounded up to 3 points, the
    // last at 2000 Hz.
    grid.ratio = std::exp(std::log(highest / lowest) / (requested - 1));
    // One point gives an infinite ratio and no points; the double is bounded by the request
    // before it becomes an int, so no wild value is converted.
    const double points = std::ceil(std::log(3.141592653589793 / grid.firstAngle) / std::log(grid.ratio));
    // The tests are negated so that a NaN from bad input fails them too. They can follow the
    // arithmetic because floating-point division and logarithms yield infinities or NaN here
    // instead of stopping the program.
    if (!(lowest > 0.0) || !(lowest < highest) || requested <= 0 || !(points > 0.0))
        return grid;
    grid.count = points >= requested ? requested : static_cast<int>(points);
    return grid;
}

int CFilterResponse::firstPointOfJob(int count, int job)
{
    // Ten points split into 0 to 2 for the caller, 3 to 5 for job 1 and 6 to 9 for job 2. A single
    // point falls to job 2 and leaves the other ranges empty. The product is formed in 64 bits so
    // that it cannot overflow.
    return job == 1 ? count / 3 : static_cast<int>(2LL * count / 3);
}

double CFilterResponse::getSampleRate()
{
    CSampleRateMonitor* monitor = sampleRateMonitor.get();
    const double rate = monitor != nullptr ? monitor->sampleRate : -1.0;
    // A rate of 0 passes through unchanged; prepareGrid then rejects it for any positive lowest
    // frequency.
    return rate < 0.0 || std::isnan(rate) ? UnreportedSampleRate : rate;
}

void CFilterResponse::emptyPlot(CFilterPlot& plot)
{
    // The weighted buffer is left alone: refreshPlot has marked it stale, and updateWeightedPlot
    // frees it when it finds no power values.
    plot.power.freeData();
    plot.level.freeData();
}

void CFilterResponse::logMissingArray(const char* text)
{
    CConsole::log(getFullName(), "%s", text);
}

void CFilterResponse::updatePlot(int index)
{
    if (index < 0 || index >= plots.getCount())
        return;
    CFilterPlot& plot = plots[index];
    if (requestedPointCount == 0) {
        emptyPlot(plot);
        return;
    }
    const int splineCount = splineNames.getCount();
    const int paramCount = filterParams.getCount();
    CArray<double, 32> row;
    CArray<double, 32> splineData;
    const CAudioFilterGen* designer = nullptr;
    void* extraData = nullptr;
    // Curves before splineCount are splines and read their points from one parameter; the rest are
    // bands and read one value per parameter at their band number.
    if (index >= splineCount) {
        const int band = index - splineCount;
        if (filterTypeParam == nullptr || !filterTypeParam->checkActiveState()) {
            emptyPlot(plot);
            return;
        }
        // The values are added in registration order, so the index valueNames holds for a name is
        // also its place in the row.
        for (int i = 0; i < paramCount; ++i)
            row.add(static_cast<double>(filterParams[i]->getRealValue(band, -1)));
        CAudioFilterGenArray* array = genArray.get();
        if (array == nullptr) {
            logMissingArray("CFilterResponse :: GenArray is NULL");
            return;
        }
        int type = 0;
        // A type value that does not convert leaves the designer null, and the curve is emptied
        // further down.
        if (CAttribute::roundToInt(filterTypeParam->getRealValue(band, -1), type))
            designer = array->getFilterGenerator(type);
    } else {
        // The map also receives the two element entries written below, which are not parameters,
        // hence the check of the index against the parameter count.
        const int32_t* position = valueOf(valueNames, splineNames[index]);
        CUIParam* param = position != nullptr && *position < paramCount ? filterParams[*position].get() : nullptr;
        CParamBridge* bridge = param != nullptr ? param->getBridge() : nullptr;
        if (bridge == nullptr || param->getGroup() < 0) {
            emptyPlot(plot);
            return;
        }
        const int group = bridge->isSingleGroup() ? 0 : param->getGroup();
        const int elementSize = bridge->getElementSize();
        const int elementCount = bridge->getElementCount(group);
        // The points are laid out flat, element by element: three elements of size 2 become six
        // values in a row. At most four components of an element are taken.
        for (int e = 0; e < elementCount; ++e) {
            CSubDouble value;
            bridge->getRealValue(group, e, value);
            for (int s = 0; s < elementSize && s < 4; ++s)
                splineData.add(value[s]);
        }
        for (int i = 0; i < paramCount; ++i)
            row.add(static_cast<double>(filterParams[i]->getRealValue(0, -1)));
        row.add(static_cast<double>(elementSize));
        row.add(static_cast<double>(elementCount));
        // The two sizes follow the parameters in the row: with five parameters they sit at 5 and
        // 6. The entries are written anew for each spline design because the number of parameters
        // may have changed.
        valueNames[CString("element-size")] = paramCount;
        valueNames[CString("element-count")] = paramCount + 1;
        // The generator gets a bare pointer into this local array, so nothing may be added to it
        // from here on and it must live until generate returns.
        extraData = splineData.getItems();
        CAudioFilterGenArray* array = genArrayPoints.get();
        if (array == nullptr) {
            logMissingArray("CFilterResponse :: GenArrayPoints is NULL");
            return;
        }
        designer = array->getFilterGenerator(0);
    }

    CGrid grid;
    double fs = 0.0;
    if (designer == nullptr || !prepareGrid(grid, fs)) {
        emptyPlot(plot);
        return;
    }
    CAudioFilterGen::CParams params;
    params.nameMap = &valueNames;
    params.values = row.getItems();
    params.valueCount = row.getCount();
    params.extraData = extraData;
    CAudioFilterStack stack;
    designer->generate(stack, fs, params, nullptr);

    const int n = grid.count;
    plot.power.allocinit(n);
    plot.level.allocinit(n);
    // Every point starts flat: a stack without sections, or one whose first section has a form
    // that is skipped, combines into defined values.
    for (int i = 0; i < n; ++i) {
        plot.power[i] = 1.0;
        plot.level[i] = 0.0;
    }
    for (int s = 0; s < stack.getCount(); ++s)
        calcResponse(stack[s], plot.power.getPtr(), plot.level.getPtr(), grid.firstAngle, grid.ratio, n, s == 0);

    // The exact response at the band's own frequency replaces its nearest grid point, so a
    // narrow peak is drawn at its true height.
    double freq = 0.0;
    if (stack.getCount() > 0 && params.getValue("freq", freq)) {
        // This inverts the grid formula, with the requested count and not the shortened one
        // because the ratio was derived from it. On a grid of 4 points from 20 to 20000 Hz, 1000
        // Hz gives 3 * ln 50 / ln 1000, about 1.7, so point 2 is replaced.
        const double position =
            (requestedPointCount - 1) * std::log(freq / lowestFrequency) / std::log(highestFrequency / lowestFrequency);
        int k = -1;
        // A frequency outside the grid, or past the points cut at the Nyquist angle, has no point
        // to replace.
        if (CAttribute::roundToInt(position, k) && k >= 0 && k < n) {
            double power = 1.0, level = 0.0;
            // The whole stack is evaluated again as a grid of one point, starting flat like the
            // curve itself, so the result includes every section.
            for (int s = 0; s < stack.getCount(); ++s)
                calcResponse(stack[s], &power, &level, TwoPi * freq / fs, 1.0, 1, s == 0);
            plot.power[k] = power;
            plot.level[k] = level;
        }
    }
}

bool CFilterResponse::prepareGrid(CGrid& grid, double& sampleRate)
{
    sampleRate = getSampleRate();
    // Half the rate lies below the lowest frequency here, so not even the first point could be
    // shown. At exactly twice that frequency computeGrid returns no points, with the same outcome.
    if (sampleRate < 2.0 * lowestFrequency)
        return false;
    grid = computeGrid(lowestFrequency, highestFrequency, requestedPointCount, sampleRate);
    return grid.count > 0;
}

void CFilterResponse::calcResponse(const CAudioFilterStackItem& section, double* power, double* level,
                                   double firstAngle, double ratio, int count, bool isFirstSection)
{
    const int denCount = section.denCoeffs.getCount();
    const int numCount = section.numCoeffs.getCount();
    // The denominator's leading 1 is not stored, so an empty list means a purely non-recursive
    // section, one coefficient means first order and two mean second order.
    if (denCount == 0) {
        CCalcParams params;
        params.coeffs = section.numCoeffs.getItems();
        params.coeffCount = numCount;
        params.power = power;
        params.level = level;
        params.firstAngle = firstAngle;
        params.ratio = ratio;
        params.count = count;
        params.first = 0;
        params.isFirstSection = isFirstSection;
        computeNonRecursive(params);
    } else if ((denCount == 1 && numCount == 2) || (denCount == 2 && numCount == 3))
        computeRecursive(section, power, level, firstAngle, ratio, count, isFirstSection);
}

void CFilterResponse::rebuildAngleTable(double firstAngle, double ratio, int count)
{
    // Curves evaluated on one grid share the table, so sines and cosines are computed once and not
    // for every section. The key is compared exactly: the smallest change of range or rate
    // rebuilds it.
    if (count == tableCount && firstAngle == tableFirstAngle && ratio == tableRatio)
        return;
    for (CPointBuffer* buffer : {&tableCos, &tableSin, &tableCos2, &tableSin2})
        buffer->allocinit(count);
    double w = firstAngle;
    for (int i = 0; i < count; ++i, w *= ratio) {
        tableCos[i] = std::cos(w);
        tableSin[i] = std::sin(w);
        tableCos2[i] = std::cos(2.0 * w);
        tableSin2[i] = std::sin(2.0 * w);
    }
    tableCount = count;
    tableFirstAngle = firstAngle;
    tableRatio = ratio;
}

void CFilterResponse::computeRecursive(const CAudioFilterStackItem& section, double* power, double* level,
                                       double firstAngle, double ratio, int count, bool isFirstSection)
{
    double single[4];
    const double *cw = single, *sw = single + 1, *c2w = single + 2, *s2w = single + 3;
    // With a step of 0 the loop reads the four local values. The one-point evaluation in
    // updatePlot thus leaves the table and its key intact for the next curve on the same grid.
    int step = 0;
    if (count > 1) {
        rebuildAngleTable(firstAngle, ratio, count);
        cw = tableCos.getPtr();
        sw = tableSin.getPtr();
        c2w = tableCos2.getPtr();
        s2w = tableSin2.getPtr();
        step = 1;
    } else {
        single[0] = std::cos(firstAngle);
        single[1] = std::sin(firstAngle);
        single[2] = std::cos(2.0 * firstAngle);
        single[3] = std::sin(2.0 * firstAngle);
    }
    const double* b = section.numCoeffs.getItems();
    const double* a = section.denCoeffs.getItems();
    const bool secondOrder = section.denCoeffs.getCount() == 2;
    for (int i = 0, j = 0; i < count; ++i, j += step) {
        double p;
        // The response is numerator over denominator at e^(jw); the sign of the sine parts does
        // not affect the squared magnitude. In the first-order case, b = 0.5, 0.5 and a = 0 at w =
        // pi / 2 give 0.25 + 0.25 = 0.5, about -3 dB.
        if (secondOrder) {
            const double nr = b[0] + b[1] * cw[j] + b[2] * c2w[j];
            const double ni = b[1] * sw[j] + b[2] * s2w[j];
            const double dr = 1.0 + a[0] * cw[j] + a[1] * c2w[j];
            const double di = a[0] * sw[j] + a[1] * s2w[j];
            p = (nr * nr + ni * ni) / (dr * dr + di * di);
        } else {
            const double nr = b[0] + b[1] * cw[j];
            const double ni = b[1] * sw[j];
            const double dr = 1.0 + a[0] * cw[j];
            const double di = a[0] * sw[j];
            p = (nr * nr + ni * ni) / (dr * dr + di * di);
        }
        // The negated comparison also catches a NaN, as when numerator and denominator both
        // vanish, so neither a NaN nor a logarithm of zero reaches the level.
        if (!(p >= MinPower))
            p = MinPower;
        const double l = std::log(p) * PowerToDB;
        if (isFirstSection) {
            power[i] = p;
            level[i] = l;
        } else {
            // Sections in series multiply their powers, which adds their levels. The first one
            // assigns instead, so it does not depend on what the buffers held.
            power[i] *= p;
            level[i] += l;
        }
    }
}

void CFilterResponse::CFIRThread::calcResponse(const CCalcParams& params)
{
    // Each range works out its own starting angle, so the jobs need nothing from one another. They
    // write separate parts of the shared buffers and therefore take no lock.
    double w = params.firstAngle * std::pow(params.ratio, params.first);
    for (int i = params.first; i < params.first + params.count; ++i, w *= params.ratio) {
        double re, im;
        calcFIRFilterResponse(params.coeffs, params.coeffCount, w, re, im);
        // Not clamped: a vanishing sum is a true zero of the response.
        const double p = re * re + im * im;
        // A power of zero gives a level of minus infinity, which stays so when later sections add
        // finite levels.
        const double l = std::log(p) * PowerToDB;
        if (params.isFirstSection) {
            params.power[i] = p;
            params.level[i] = l;
        } else {
            params.power[i] *= p;
            params.level[i] += l;
        }
    }
}

long CFilterResponse::CFIRThread::performWork()
{
    calcResponse(params);
    return 0;
}

void CFilterResponse::computeNonRecursive(const CCalcParams& params)
{
    const int count = params.count;
    const int first1 = firstPointOfJob(count, 1);
    const int first2 = firstPointOfJob(count, 2);
    // Every part keeps the full buffers and the first angle of the whole grid; only first and
    // count differ, as calcResponse indexes from grid point 0.
    CCalcParams own = params;
    own.first = 0;
    own.count = first1;
    CCalcParams job1 = params;
    job1.first = first1;
    job1.count = first2 - first1;
    CCalcParams job2 = params;
    job2.first = first2;
    job2.count = count - first2;

    CWorkerThreadPool pool;
    for (const CCalcParams* job : {&job1, &job2}) {
        // The pool deletes a job it cannot place: its range is computed here instead, from the
        // copy kept, so that no point is left unwritten.
        if (const long error = pool.add(new CFIRThread(*job))) {
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
            CFIRThread::calcResponse(*job);
        }
    }
    // The jobs start before the caller turns to its own third, so that the three ranges can be
    // computed side by side.
    pool.startJobs();
    CFIRThread::calcResponse(own);
    // The wait must come before the return: the jobs write through bare pointers, which in the
    // one-point case lead to local variables of updatePlot, and the next section combines with
    // what they wrote.
    if (const long error = pool.waitJobs())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

} // namespace lumo
