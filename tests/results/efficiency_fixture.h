// A small project for the prop efficiency charts: two submerged props with
// known correction coefficients, three payloads of which the second has no
// working point, and a chart window of 800 x 600.  Prop 1 (pitch 0.3 m,
// P 1, gear 2) works at 6000 rpm: 43.2 km/h is slip 0.2, 45.9 km/h slip 0.15.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "charts/chart_window.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "plotters/state.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "solvers/calc_options.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace efficiencyfixture {

inline records::PropRecord SubmergedProp(const char* name)
{
    records::PropRecord prop;
    prop.Name.SetUtf8(name);
    prop.Diameter = 0.3f;
    prop.Pitch = 0.3f;
    prop.P = 1.0f;
    prop.Blades = 3;
    prop.Material = 0;
    prop.Exhaust = 1;
    prop.C0 = 0.6f;
    prop.C1 = 0.1f;
    prop.C2 = -0.05f;
    prop.C3 = 0.5f;
    prop.C4 = 1.0f;
    return prop;
}

inline void SetUpProps()
{
    records::ProjectProps = {SubmergedProp("Alu 3x12x12"), SubmergedProp("Steel 3x12x13")};
    records::ProjectProps[1].Pitch = 0.33f;
    records::ProjectProps[1].Material = 1;
    records::PropCount = 2;
    records::SelectedProp = 0;
    records::CurrentMotor.GearRatio = 2.0f;
}

// Payload 1 slip 0.2, payload 2 none (-1 speed and rpm), payload 3 slip 0.15.
inline void SetUpWorkingPoints()
{
    solvers::CalcOptions.PayloadCount = 3;
    solvers::PayloadList = {{200, 900}, {300, 1000}, {400, 1100}};
    solvers::WorkingPointRecord.Allocate(3, 2, solvers::NewWorkingPointRecord());
    for (int p = 1; p <= 2; ++p) {
        solvers::WorkingPointRecord(1, p).SpeedKmh = 43.2f;
        solvers::WorkingPointRecord(1, p).Rpm = 6000;
        solvers::WorkingPointRecord(3, p).SpeedKmh = 45.9f;
        solvers::WorkingPointRecord(3, p).Rpm = 6000;
    }
    core::WorkingPointsDone = true;
}

// Sample tests with the values of a correction: keys 12, 7 and 31; test 7
// has no positive calculated slip.
inline void SetUpSample()
{
    records::TestSample.assign(3, records::TestRecord{});
    const int keys[3] = {12, 7, 31};
    const float slips[3] = {0.18f, 0.0f, 0.25f};
    const float effs[3] = {0.55f, 0.6f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        records::TestRecord& t = records::TestSample[static_cast<std::size_t>(i)];
        t.I = keys[i];
        t.CalcSlip = slips[i];
        t.CalcEfficiency = effs[i];
    }
    records::TestSampleCount = 3;
    // The coefficients the correction found: those prop 1 already has.
    records::CorrectionCoefficients = {0.6f, 0.1f, -0.05f, 0.5f, 1.0f, 1.0f};
}

// Whether the window holds a drawing: some sampled pixel differs from the
// top-left one (a cleared window is one colour).
inline bool WindowDrawn(int unit)
{
    const platform::Rgb corner = platform::CanvasPixel(unit, 0, 0);
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3)
            if (platform::CanvasPixel(unit, x, y) != corner)
                return true;
    return false;
}

class EfficiencyChartsBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        solvers::ResetResultTables();
        plotters::ResetPlottersState();
        chartstest::OpenChartWindow();
        platform::CancelWaits();
        core::SetLanguage(2);
        core::CorrectionMode = false;
        core::PayloadSeriesMode = false;
        core::WorkingPointsDone = false;
        core::SelectedTestIndex = 0;
        records::DataSelection = records::DataSelectionSettings{};
        records::TestSample.clear();
        records::TestSampleCount = 0;
        records::PitchGroupTable.clear();
        records::PitchGroupCount = 0;
        SetUpProps();
    }
    void TearDown() override
    {
        platform::CancelWaits();
        platform::ClearDialogScripts();
        platform::CloseFrame();
        solvers::ResetResultTables();
        core::CorrectionMode = false;
        core::PayloadSeriesMode = false;
        core::WorkingPointsDone = false;
        records::TestSample.clear();
        records::TestSampleCount = 0;
        records::SelectedProp = 0;
    }
};

}  // namespace efficiencyfixture
