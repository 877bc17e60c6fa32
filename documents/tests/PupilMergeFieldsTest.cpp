/*
 * Runs the pupil pass of the Word merge against the demo school: which letters are produced for a
 * list of pupil ids, and which values the merge fields take for each letter. The database tests
 * change the loaded pupils through get, modify and set of a whole record, then call the pass and
 * read the field list back by name. The competence subjects come from a replaceable source shared
 * by the whole program, which one test swaps for a recording one and the fixture puts back. The
 * last test needs no school and checks only how subjects are joined into a sentence.
 */
#include "documents/PupilMergeFields.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"
#include "documents/WordMerge.h"
#include "documents/tests/CardsFixture.h"
#include "model/school/Classe_Professeurs.h"

#include <gtest/gtest.h>

namespace {

// The pupil pass on the demo school of 2024-2025.
class PupilMergeFieldsDb : public CardsDb
{
protected:
    // The source set by a test captures that test's local variables by reference, so it must not
    // outlive it. Resetting it in the destructor also covers a test that an ASSERT ends early.
    ~PupilMergeFieldsDb() override { SetCompetenceSubjectsSource({}); }

    // An unknown id is recorded as a failure but null is still returned, because a function with a
    // return value cannot use ASSERT_NE.
    TEleve *Pupil(int id) const
    {
        TEleve *pupil = ecole->GetEleveById(id);
        EXPECT_NE(pupil, nullptr) << id;
        return pupil;
    }
    // The first pupil in id order who is under age today; null when there is none, so callers
    // assert on the result.
    TEleve *Minor() const
    {
        for (int id : school.studentIds)
            if (id != school.adultId && !IsAdult(Pupil(id)->NAISSANCE_DATE, Clock::Today()))
                return Pupil(id);
        return nullptr;
    }
    // Reads the whole address, changes four members and writes it back, so the first responsable's
    // data stays as it was. The name is given in capitals and the first name in small letters so
    // that "Marchal Odile" proves both were recased.
    static void SetSecondResponsable(TEleve *pupil, int letters, const QString &country = QString())
    {
        tAdresseEleve a = pupil->GetAdresse();
        a.FLG_RESPONSABLE2_COURRIER = letters;
        a.RESPONSABLE2_NOM = QStringLiteral("MARCHAL");
        a.RESPONSABLE2_PRENOM = QStringLiteral("odile");
        a.RESPONSABLE2_CODE_PAYS = country;
        pupil->SetAdresse(a);
    }
    // A field missing from the list gives "<absent>", which keeps it apart from a field that is
    // present but blank (" ").
    static QString Value(const QStringList &fields, const QString &name)
    {
        const int line = MergeFieldIndex(fields, name);
        return line < 0 ? QStringLiteral("<absent>") : MergeFieldValue(fields.at(line));
    }
};

// A second letter for the second responsable only for a minor pupil whose
// second responsable receives letters, with a letter to parents.
TEST_F(PupilMergeFieldsDb, SecondResponsableCopyByAgeAndLetterFlag)
{
    // The third pupil must be neither of the first two: his letter flag is set to 0 after theirs,
    // and would overwrite it.
    TEleve *minor = Minor();
    TEleve *adult = Pupil(school.adultId);
    TEleve *other = Pupil(school.studentIds.last());
    ASSERT_TRUE(minor && adult && other);
    ASSERT_TRUE(IsAdult(adult->NAISSANCE_DATE, Clock::Today()));
    const struct
    {
        const char *what;
        TEleve *pupil;
        int letters;
        bool letterModel;
        bool second;
    } cases[] = {
        {"minor, letters, letter model", minor, 1, true, true},
        {"minor, letters, other model", minor, 1, false, false},
        {"minor, no letters", minor, 0, true, false},
        {"adult, letters", adult, 1, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetSecondResponsable(c.pupil, c.letters);
        SetSecondResponsable(other, 0);
        // The unknown id stands between two real ones, so the pass must skip it and still go on to
        // the next pupil.
        const QStringList ids = {QString::number(c.pupil->ELEVE_ID), QStringLiteral("999999"),
                                 QString::number(other->ELEVE_ID)};
        const std::vector<TMergeEntry> entries =
            OrderedMergePupils(*ecole, ids, c.letterModel, Clock::Today());
        std::vector<std::pair<TEleve *, bool>> got;
        for (const TMergeEntry &e : entries)
            got.emplace_back(e.Pupil, e.SecondResponsable);
        // The copy for the second responsable comes right after the pupil's own entry, before the
        // next pupil. The first case gives (minor, false), (minor, true), (other, false); the
        // three others give two entries.
        std::vector<std::pair<TEleve *, bool>> expected = {{c.pupil, false}};
        if (c.second)
            expected.emplace_back(c.pupil, true);
        expected.emplace_back(other, false);
        EXPECT_EQ(got, expected);
    }
}

// The responsable's values follow the letter's addressee; the second
// responsable's country is named for four codes only; the birth place shows
// a foreign country's code.
TEST_F(PupilMergeFieldsDb, ResponsableAndCountries)
{
    TEleve *pupil = Minor();
    ASSERT_NE(pupil, nullptr);
    // Taken before the loop changes the address; the last case, a letter to the first responsable,
    // compares with these values.
    const tAdresseEleve first = pupil->GetAdresse();
    // The birth country is added in brackets unless it is "BE" or empty: "FR" gives "Liège (FR)".
    // For the second responsable "LU" and "FR" are named, while "BE" and "NL" leave the country
    // blank.
    const struct
    {
        QString country2;
        QString birthCountry;
        bool second;
        QString paysResponsable;
        QString lieuPays;
    } cases[] = {
        {"BE", "BE", true, "", "Liège"},
        {"LU", "FR", true, "GRAND DUCHÉ DU LUXEMBOURG", "Liège (FR)"},
        {"FR", "", true, "FRANCE", "Liège"},
        {"NL", "NL", true, "", "Liège (NL)"},
        {"LU", "BE", false, first.LIBELLE_PAYS, "Liège"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.country2 + "/" + c.birthCountry).toStdString());
        SetSecondResponsable(pupil, 1, c.country2);
        tInfoEleve info = pupil->GetInfo();
        info.LIEU_NAISSANCE = QStringLiteral("Liège");
        info.CODE_PAYS_NAIS = c.birthCountry;
        pupil->SetInfo(info);
        QStringList fields = NewMergeFields();
        FillPupilMergeFields(fields, *pupil, c.second, false);
        // A value with no text is expected as a single blank, not as an empty string.
        EXPECT_EQ(Value(fields, "[PaysResponsable]"),
                  c.paysResponsable.isEmpty() ? QStringLiteral(" ") : c.paysResponsable);
        EXPECT_EQ(Value(fields, "[LieuPaysNaissanceEleve]"), c.lieuPays);
        // This field keeps the bare code, "NL" for instance, even where the addressee's country
        // has no name to show.
        EXPECT_EQ(Value(fields, "[PaysResponsable2]"), c.country2);
        EXPECT_EQ(Value(fields, "[NomResponsable]"),
                  c.second ? QStringLiteral("Marchal Odile")
                           : QString(CapitalizeName(first.NomDestinataire) + " " +
                                     CapitalizeName(first.PrenomDestinataire)));
        EXPECT_EQ(Value(fields, "[NomResponsable2]"), "Marchal Odile");
    }
}

// Nothing of one pupil prints on the next one's letter: his titular, his
// exit date, his competences.
TEST_F(PupilMergeFieldsDb, EachPupilResetsTheValuesHeDoesNotHave)
{
    // The first letter needs a pupil who has a class, a titular and an exit date; without them
    // there would be nothing to carry over to the second letter.
    ASSERT_FALSE(school.leftIds.isEmpty());
    TEleve *left = Pupil(school.leftIds.first());
    ASSERT_TRUE(left->FlgSortie);
    ASSERT_NE(left->Classe, nullptr);
    ASSERT_NE(left->GetTitulaire(), nullptr);
    // He must be in another class, since his class loses its titular below and the first pupil has
    // to keep his. The loop takes the last match.
    TEleve *next = nullptr;
    for (int id : school.studentIds)
        if (TEleve *p = Pupil(id); !p->FlgSortie && p->Classe && p->Classe != left->Classe)
            next = p;
    ASSERT_NE(next, nullptr);
    // The titular is removed in two places, on the class and on the pupil's own study record; the
    // assertion after it shows that none is left.
    next->Classe->SetTitulaire(nullptr);
    tEtudeEleve etude = next->GetEtude();
    etude.TITULAIRE_ID = 0;
    next->SetEtude(etude);
    ASSERT_EQ(next->GetTitulaire(), nullptr);

    GlobalParams.COMP_MAITR = 70;
    GlobalParams.COMP_NMAIT = 50;
    QList<std::tuple<int, double, double>> asked;
    // Records the bounds of each request and answers by pupil: two subjects for the one who left,
    // whatever the bounds, and none for the next.
    SetCompetenceSubjectsSource([&](TEleve &pupil, double low, double high) {
        asked.append({pupil.ELEVE_ID, low, high});
        return pupil.ELEVE_ID == left->ELEVE_ID ? QStringList{"Français", "Histoire"} : QStringList{};
    });

    QStringList fields = NewMergeFields();
    FillPupilMergeFields(fields, *left, false, true);
    EXPECT_EQ(Value(fields, "[Titulaire]"), left->GetTitulaire()->GetFullName());
    EXPECT_EQ(Value(fields, "[DateSortie]"), FormatDateLong(left->DATE_SORTIE));
    EXPECT_EQ(Value(fields, "[CompetenceMaitrisee]"), "Compétences disciplinaires en Français - Histoire");
    // With the limits 70 and 50 the three requests are 70 to 101, 50 - 1 = 49 to 70 + 1 = 71, and
    // -1 to 50, in that order.
    const QList<std::tuple<int, double, double>> expected = {
        {left->ELEVE_ID, 70, 101}, {left->ELEVE_ID, 49, 71}, {left->ELEVE_ID, -1, 50}};
    EXPECT_EQ(asked, expected);

    // The same list is filled again on purpose: a field the second fill skipped would still show
    // the first pupil's value.
    FillPupilMergeFields(fields, *next, false, true);
    for (const char *name : {"[Titulaire]", "[DateSortie]", "[CompetenceMaitrisee]",
                             "[CompetenceMaitriseePartiel]", "[CompetenceNonMaitrisee]"})
        EXPECT_EQ(Value(fields, name), " ") << name;
    // Shows that the second fill did write, so the blanks above are its own.
    EXPECT_EQ(Value(fields, "[NomEleve]"), next->NOM);

    // Without competences in the model the report card is not read.
    asked.clear();
    FillPupilMergeFields(fields, *left, false, false);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Value(fields, "[CompetenceMaitrisee]"), " ");
}

// No subject gives an empty text, without the introductory words; one subject takes no separator.
TEST(PupilMergeFields, CompetenceTextJoinsTheSubjects)
{
    EXPECT_EQ(CompetenceText({}), "");
    EXPECT_EQ(CompetenceText({"Mathématique"}), "Compétences disciplinaires en Mathématique");
    EXPECT_EQ(CompetenceText({"A", "B", "C"}), "Compétences disciplinaires en A - B - C");
}

} // namespace
