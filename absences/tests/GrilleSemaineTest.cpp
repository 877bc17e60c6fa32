#include "absences/GrilleAbsences.h"
#include "absences/tests/AbsencesFixture.h"

#include <gtest/gtest.h>

namespace {

// Three classes of twenty pupils: the class shown and others marked the same
// week.
class GrilleSemaineDb : public AbsencesDb
{
protected:
    GrilleSemaineDb() : AbsencesDb({60, 3, kYear}) {}

    static void SetInit(int eleveId, int value)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = :iInit WHERE ELEVE_ID = :iEleve"));
        q.ParamByName(QStringLiteral("iInit")).SetAsInteger(value);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ExecSQL();
    }

    // A row's cells as text and justification identifier (0: none).
    static std::vector<std::pair<QString, int>> Cells(const TLigneSemaine &ligne)
    {
        std::vector<std::pair<QString, int>> cells;
        for (const TCelluleSemaine &c : ligne)
            cells.emplace_back(c.texte, c.justificatif ? c.justificatif->Id : 0);
        return cells;
    }
};

// The grid of a class reads its pupils' week only: each row is what the
// pupil's own register shows, the other classes' pupils get no register,
// the days around the week are not read, and the initial absences the
// summary adds are each pupil's own.
TEST_F(GrilleSemaineDb, ClassRowsAreEachPupilsOwnWeekAndNothingElseIsRead)
{
    const std::unique_ptr<TEcole> ecole = LoadYear();
    const TClasse *classe = ecole->GetEleveById(school.studentIds.at(0))->Classe;
    QList<TEleve *> eleves;
    for (int i = 0; i < classe->NbEleves(); ++i)
        eleves << classe->GetEleve(i);
    ASSERT_GE(eleves.size(), 6);
    QList<TEleve *> autres;
    for (int id : school.studentIds)
        if (TEleve *e = ecole->GetEleveById(id); e->Classe != classe)
            autres << e;
    ASSERT_FALSE(autres.isEmpty());

    const TDateTime lundi = Day(2024, 10, 7);
    const std::array<TDateTime, 5> semaine = DatesSemaine(lundi + 2);
    ASSERT_EQ(semaine[0], lundi);
    const int certificat = AddJustification(medical, 7);
    struct Cas
    {
        const char *name;
        std::vector<std::tuple<int, std::vector<int>, int, int>> marks; // weekday (0 Monday), periods, kind, model
        std::array<const char *, 10> cells;
    };
    const Cas cases[] = {
        {"an absent Monday morning", {{0, {1, 2, 3, 4, 5}, kAbsent, 0}},
         {"A", "", "", "", "", "", "", "", "", ""}},
        {"a Tuesday afternoon under a medical certificate", {{1, {6, 7, 8}, kAbsent, -1}},
         {"", "", "", "M", "", "", "", "", "", ""}},
        {"one late period covers no half-day", {{2, {1}, kRetard, 0}}, {"", "", "", "", "", "", "", "", "", ""}},
        {"a late Thursday afternoon, a refused Friday morning",
         {{3, {6, 7, 8}, kRetard, 0}, {4, {1, 2, 3, 4, 5}, kAbsent, -3}},
         {"", "", "", "", "", "", "", "R", "X", ""}},
        {"marks around the week only", {}, {"", "", "", "", "", "", "", "", "", ""}},
    };
    for (qsizetype i = 0; i < eleves.size(); ++i) {
        const int id = eleves.at(i)->ELEVE_ID;
        // Every pupil has marks the Friday before and the Monday after.
        AddPeriods(id, Day(2024, 10, 4), {1, 2, 3, 4, 5}, kAbsent);
        AddPeriods(id, Day(2024, 10, 14), {6, 7, 8}, kAbsent);
        SetInit(id, int(i) + 1);
        if (i >= qsizetype(std::size(cases)))
            continue;
        for (const auto &[jour, periodes, kind, model] : cases[i].marks)
            AddPeriods(id, lundi + jour, periodes, kind,
                       model == -1 ? certificat : model ? AddJustification(ModelOf(model)) : 0);
    }
    for (TEleve *e : autres) {
        AddPeriods(e->ELEVE_ID, lundi, {1, 2, 3, 4, 5}, kAbsent);
        SetInit(e->ELEVE_ID, 9);
    }
    // A pupil whose register already holds another day keeps it and reads
    // his week himself.
    TEleve *tenu = eleves.at(5);
    AddPeriods(tenu->ELEVE_ID, lundi + 1, {1, 2, 3, 4, 5}, kRetard);
    tenu->GetAbsences()->ExtendRange(Day(2024, 10, 4), Day(2024, 10, 4));

    const std::vector<TLigneSemaine> lignes = LignesSemaine(eleves, semaine);
    ASSERT_EQ(lignes.size(), size_t(eleves.size()));
    for (qsizetype i = 0; i < eleves.size(); ++i) {
        SCOPED_TRACE(i);
        TEleve *e = eleves.at(i);
        TModeleJustificatifs models;
        TAbsences own(e->ELEVE_ID, &models, Rules());
        EXPECT_EQ(Cells(lignes.at(size_t(i))), Cells(LigneSemaine(own, semaine)));
        if (i < qsizetype(std::size(cases))) {
            SCOPED_TRACE(cases[i].name);
            for (size_t c = 0; c < 10; ++c)
                EXPECT_EQ(lignes.at(size_t(i))[c].texte, QString::fromUtf8(cases[i].cells[c])) << c;
        }
        TAbsences &a = *e->GetAbsences();
        EXPECT_EQ(a.FindDay(Day(2024, 10, 4)) != nullptr, e == tenu);
        EXPECT_EQ(a.FindDay(Day(2024, 10, 14)), nullptr);
        EXPECT_EQ(a.GetAbsenceInit(), int(i) + 1);
        EXPECT_EQ(e->CountUnjustifiedHalfDays(), own.CountHalfDaysUnjustified(ecole->GetDateDebutAnnee(),
                                                                               ecole->GetDateFinAnnee()) +
                                                     int(i) + 1);
    }
    EXPECT_EQ(lignes.at(5)[2].texte, QStringLiteral("R"));
    EXPECT_EQ(lignes.at(1)[3].justificatif->Id, certificat);
    for (TEleve *e : autres)
        EXPECT_TRUE(e->Cache.IsEmpty(TCacheEleve::Absences)) << e->ELEVE_ID;
}

} // namespace
