#pragma once
// A run state ready for one triangulation pass: Person A female, no parents, Person B "Bob",
// Min Triang 5 cM and Min Single 7 cM, a recording host and an open run log.

#include "analysis/triangulation.h"
#include "support/record_builders.h"
#include "support/recording_host.h"
#include "support/run_fixture.h"

#include <QLocale>

struct TriangulationState {
    RunFixture fx;
    RecordingHost host;
    RunState &s = fx.state;

    TriangulationState()
    {
        s.host = &host;
        s.ConnectLogs();
        s.Shared.FatherName = s.Shared.MotherName = "None";
        s.Shared.PersonAName = "Ann";
        s.Current.PersonBName = "Bob";
        s.Shared.SexA = 1;
        s.Shared.MinTriangCM = 5;
        s.Shared.MinSingleCM = 7;
    }
    TPerson &Person(const QString &name, const QString &mrca = QString())
    {
        TPerson &p = s.Current.People[name];
        p.Name = name;
        p.MRCA = mrca;
        return p;
    }
    // Lists are given sorted; every name of File A becomes a person, and each person's B-side
    // segment count is set from File B as the comparison would.
    void Lists(const MatchList &a, const MatchList &b, const MatchABList &ab)
    {
        s.Shared.MatchesA = a;
        s.Current.MatchesB = b;
        s.Current.MatchesAB = ab;
        for (const TMatch &m : a)
            if (!s.Current.People.contains(m.MatchName))
                Person(m.MatchName);
        for (TPerson &p : s.Current.People)
            p.BNSeg = 0;
        for (const TMatch &m : b) {
            const auto p = s.Current.People.find(m.MatchName);
            if (p != s.Current.People.end())
                ++p->BNSeg;
        }
    }
    const AnalysisList &Run()
    {
        TriangulateWithB(s.Shared, s.Current);
        return s.Current.Analyses;
    }
    AnalysisList RowsWithStatus(const QString &status) const
    {
        AnalysisList out;
        for (const TAnalysis &r : s.Current.Analyses)
            if (r.Status == status)
                out << r;
        return out;
    }
};
