// The printed texts of a fact and its sanction: the schedule texts, the Word
// models' fields and the behaviour report's record and variables.
#include "discipline/ImpressionDiscipline.h"

#include "discipline/tests/DisciplineFixture.h"

#include "demo/SchoolFixture.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Registers both schemas from a constructor so that it can serve as a base class: C++ builds bases
// before members, so the schemas are known when the fixture's data module and demo school are
// built.
struct SchemaImpression
{
    SchemaImpression()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// The record's value of a name, and whether the record holds it.
QString ValeurImp(const QStringList &champs, const QString &nom)
{
    // Takes the first entry whose part before the first '=' is the name, and gives back everything
    // after that '='. An entry "A=b=c" asked for "A" gives "b=c", so a value holding an equals
    // sign comes back whole.
    for (const QString &l : champs)
        if (l.section(QLatin1Char('='), 0, 0) == nom)
            return l.section(QLatin1Char('='), 1);
    // An empty string compares equal to this null one, so a test on the value can't tell a blank
    // field from an absent one; AChampImp settles that.
    return QString();
}
bool AChampImp(const QStringList &champs, const QString &nom)
{
    for (const QString &l : champs)
        if (l.section(QLatin1Char('='), 0, 0) == nom)
            return true;
    return false;
}

// The year is fixed, and the weekday names in the expected texts hang on it: 7 October 2024 is a
// Monday, hence "lundi 7 octobre".
TDateTime JourImp(int m, int d)
{
    return TDateTime::EncodeDate(2024, m, d);
}
TDateTime HeureImp(int h, int m)
{
    // A negative hour stands for "no time" and gives a default TDateTime; hour 0 still goes
    // through EncodeTime as midnight.
    return h < 0 ? TDateTime() : TDateTime::EncodeTime(h, m, 0);
}
// SeanceImp(10, 7) has a day alone and SeanceImp(10, 7, 8, 30) adds a start; an end without a
// start needs the -1 written out, as in SeanceImp(10, 7, -1, 0, 9, 0).
THoraireImprime SeanceImp(int m, int d, int h1 = -1, int m1 = 0, int h2 = -1, int m2 = 0)
{
    return {JourImp(m, d), HeureImp(h1, m1), HeureImp(h2, m2)};
}

class ImpressionDiscipline : private SchemaImpression, public ::testing::Test
{
protected:
    // An unsaved fact; `seances` planned days of a sanction when `sanction`.
    std::unique_ptr<TFaitDiscipline> Fait(bool sanction, const QList<THoraireImprime> &seances = {})
    {
        auto f = std::make_unique<TFaitDiscipline>();
        f->DateFait = JourImp(10, 1);
        f->SetResume(QStringLiteral("Insolence"));
        f->NomProfesseur = QStringLiteral("M. Durand");
        if (sanction) {
            // The sanction and its days are handed over as raw pointers and are not deleted here;
            // the caller holds just the fact.
            auto *s = new TSanction;
            s->Libelle = QStringLiteral("Retenue");
            s->Travail = QStringLiteral("Copier le règlement");
            s->Lieu = QStringLiteral("Étude");
            f->AddSanction(s);
            for (const THoraireImprime &h : seances) {
                auto *e = new THoraireSanction;
                e->DateSanction = h.Date;
                e->HeureDebut = h.Debut;
                e->HeureFin = h.Fin;
                s->AddHoraireSanction(e);
            }
        }
        return f;
    }
    // Members are built in the order they are declared, so the data module exists before
    // BuildSchoolFixture runs. Swapping the two lines would break the set-up.
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({4, 0, 2024});
};

// A plain TEST, since both functions work on the list of days alone. It has its own suite name
// because GoogleTest refuses TEST and TEST_F under one name.
TEST(ImpressionDisciplineTextes, ScheduleTextsOfTheWordModelsAndOfTheReport)
{
    struct Cas
    {
        const char *nom;
        QList<THoraireImprime> seances;
        QString word;
        QString rapport;
    };
    // Both texts put "et" before the last item but count items differently. With two slots on 2
    // October and one on 9 October, the Word text names 2 October once and adds ", de 10h00 à
    // 11h00", while the report repeats the day before each slot and wraps the whole in a sentence.
    const QList<Cas> cas{
        {"two days of one place and hours",
         {SeanceImp(10, 9, 13, 30, 15, 30), SeanceImp(10, 16, 13, 30, 15, 30)},
         QStringLiteral("le mercredi 9 octobre de 13h30 à 15h30 et le mercredi 16 octobre de 13h30 à 15h30"),
         QStringLiteral(
             "La sanction aura lieu le mercredi 9 octobre de 13h30 à 15h30 et le mercredi 16 octobre de "
             "13h30 à 15h30.")},
        {"a day named once in the Word text",
         {SeanceImp(10, 2, 8, 0, 9, 0), SeanceImp(10, 2, 10, 0, 11, 0), SeanceImp(10, 9, 8, 0, 9, 0)},
         QStringLiteral(
             "le mercredi 2 octobre de 8h00 à 9h00, de 10h00 à 11h00 et le mercredi 9 octobre de 8h00 à "
             "9h00"),
         QStringLiteral(
             "La sanction aura lieu le mercredi 2 octobre de 8h00 à 9h00, le mercredi 2 octobre de 10h00 à "
             "11h00 et le mercredi 9 octobre de 8h00 à 9h00.")},
        {"a start time only",
         {SeanceImp(10, 7, 8, 30)},
         QStringLiteral("le lundi 7 octobre à 8h30"),
         QStringLiteral("La sanction aura lieu le lundi 7 octobre à 8h30.")},
        {"no time, four days",
         {SeanceImp(10, 7), SeanceImp(10, 8), SeanceImp(10, 9), SeanceImp(10, 10)},
         QStringLiteral(
             "le lundi 7 octobre, le mardi 8 octobre, le mercredi 9 octobre et le jeudi 10 octobre"),
         QStringLiteral(
             "La sanction aura lieu le lundi 7 octobre, le mardi 8 octobre, le mercredi 9 octobre et le "
             "jeudi 10 octobre.")},
        {"an end without a start prints no hours",
         {SeanceImp(10, 7, -1, 0, 9, 0)},
         QStringLiteral("le lundi 7 octobre"),
         QStringLiteral("La sanction aura lieu le lundi 7 octobre.")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(TexteHoraireWord(c.seances).toStdString(), c.word.toStdString());
        EXPECT_EQ(PhraseHoraireRapport(c.seances).toStdString(), c.rapport.toStdString());
    }
}

TEST_F(ImpressionDiscipline, WordFieldListsByWhatTheFactHolds)
{
    struct Cas
    {
        const char *nom;
        bool sanction;
        QList<THoraireImprime> seances;
        QStringList champs;
    };
    const QStringList fait{QStringLiteral("[ResumeFait]=Insolence"),
                           QStringLiteral("[ProfesseurFait]=M. Durand"),
                           QStringLiteral("[DateFait]=mardi 1 octobre")};
    // In the third case [DateSanction] stands twice, inside the sanction's block and again before
    // [HeureSanction]. Whole lists are compared, so the repeat and its place count. The hour is
    // "8h05" in the schedule but "08:05" in [HeureSanction].
    const QList<Cas> cas{
        {"no sanction: three lines", false, {}, fait},
        {"a sanction without a day",
         true,
         {},
         fait + QStringList{QStringLiteral("[LibelleSanction]=Retenue"), QStringLiteral("[DateSanction]="),
                            QStringLiteral("[TravailSanction]=Copier le règlement"),
                            QStringLiteral("[HoraireSanction]="), QStringLiteral("[LieuSanction]=Étude")}},
        // Days given out of order; the first planned one leads both dates.
        {"a sanction of two days",
         true,
         {SeanceImp(10, 16, 13, 30, 15, 30), SeanceImp(10, 9, 8, 5)},
         fait + QStringList{QStringLiteral("[LibelleSanction]=Retenue"),
                            QStringLiteral("[DateSanction]=09/10/2024"),
                            QStringLiteral("[TravailSanction]=Copier le règlement"),
                            QStringLiteral("[HoraireSanction]=le mercredi 9 octobre à 8h05 et le mercredi 16 "
                                           "octobre de 13h30 à 15h30"),
                            QStringLiteral("[LieuSanction]=Étude"),
                            QStringLiteral("[DateSanction]=09/10/2024"),
                            QStringLiteral("[HeureSanction]=08:05")}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        auto f = Fait(c.sanction, c.seances);
        EXPECT_EQ(RemplitChampsDocument(f.get()), c.champs);
        // The flag follows the sanction, not its days: the second case plans no day and still
        // expects TRUE.
        EXPECT_EQ(DisplayBandeDecision(f.get()),
                  c.sanction ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    // A null fact is accepted input: no lines and "FALSE".
    EXPECT_TRUE(RemplitChampsDocument(nullptr).isEmpty());
    EXPECT_EQ(DisplayBandeDecision(nullptr), QStringLiteral("FALSE"));
}

TEST_F(ImpressionDiscipline, BehaviourReportRecord)
{
    auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                          std::nullopt, false);
    TEleve *eleve = ecole->GetEleveById(school.studentIds.at(0));
    ASSERT_NE(eleve, nullptr);
    TProfesseurs *profs = ecole->GetProfesseurs();
    ASSERT_NE(profs, nullptr);
    const TProfesseur *prof = profs->FindById(school.teacherIds.at(0));
    ASSERT_NE(prof, nullptr);

    auto sans = Fait(false);
    sans->SetDetail(QStringLiteral("  "));
    // Fait() typed "M. Durand" on the fact, and a typed name wins over ProfID; it has to be
    // cleared for the teacher to be looked up by number.
    sans->NomProfesseur.clear();
    sans->ProfID = prof->Id;
    sans->TypeFait = 1;
    sans->NbAnnexes = 2;
    sans->Cours = QStringLiteral("Math");
    const QStringList d = DonneesRapportComportement(*eleve, sans.get(), profs);
    auto valeur = [&d](const QString &nom) -> QString { return ValeurImp(d, nom); };
    EXPECT_EQ(valeur(QStringLiteral("Nom")), eleve->GetNomMajuscule());
    EXPECT_EQ(valeur(QStringLiteral("Prenom")), eleve->PRENOM);
    EXPECT_EQ(valeur(QStringLiteral("Classe")), eleve->Classe->GetLibelle());
    EXPECT_EQ(valeur(QStringLiteral("Date")), QStringLiteral("mardi 1 octobre 2024"));
    EXPECT_EQ(valeur(QStringLiteral("NomProfesseur")), prof->GetFullName());
    EXPECT_EQ(valeur(QStringLiteral("TypeFait")), QStringLiteral("(Fait répété)"));
    EXPECT_EQ(valeur(QStringLiteral("FaitsCommis")),
              QStringLiteral("Insolence")); // a blank detail gives the summary
    EXPECT_EQ(valeur(QStringLiteral("NbAnnexes")), QStringLiteral("2"));
    EXPECT_EQ(valeur(QStringLiteral("DisplayBandeDecision")), QStringLiteral("FALSE"));
    // Without a sanction the record still holds DateSanction but leaves out DateHoraireSanction.
    // Presence is checked, because ValeurImp gives an empty text for an absent field and a blank
    // one alike.
    EXPECT_TRUE(AChampImp(d, QStringLiteral("DateSanction")));
    EXPECT_FALSE(AChampImp(d, QStringLiteral("DateHoraireSanction")));

    // A teacher's name typed on the fact wins; an unknown teacher prints blank.
    struct CasProf
    {
        QString nom;
        int id;
        QString attendu;
    };
    // The same fact is printed again with other names and numbers. Neither 999999 nor 0 finds a
    // teacher, and the name then stays blank.
    for (const CasProf &c :
         QList<CasProf>{{QStringLiteral("Mme Leroy"), prof->Id, QStringLiteral("Mme Leroy")},
                        {QString(), 999999, QString()},
                        {QString(), 0, QString()}}) {
        sans->NomProfesseur = c.nom;
        sans->ProfID = c.id;
        const QStringList p = DonneesRapportComportement(*eleve, sans.get(), profs);
        // The field must be there even when blank; the value check alone would also pass with the
        // field missing.
        EXPECT_TRUE(AChampImp(p, QStringLiteral("NomProfesseur")));
        EXPECT_EQ(ValeurImp(p, QStringLiteral("NomProfesseur")), c.attendu);
    }

    auto avec = Fait(true, {SeanceImp(10, 7, 8, 30)});
    avec->SetDetail(QStringLiteral("A insulté un professeur"));
    const QStringList a = DonneesRapportComportement(*eleve, avec.get(), profs);
    EXPECT_EQ(ValeurImp(a, QStringLiteral("FaitsCommis")), QStringLiteral("A insulté un professeur"));
    EXPECT_EQ(ValeurImp(a, QStringLiteral("Sanction")), QStringLiteral("Retenue"));
    EXPECT_EQ(ValeurImp(a, QStringLiteral("TravailImpose")), QStringLiteral("Copier le règlement"));
    EXPECT_EQ(ValeurImp(a, QStringLiteral("DateHoraireSanction")),
              QStringLiteral("La sanction aura lieu le lundi 7 octobre à 8h30."));
    EXPECT_EQ(ValeurImp(a, QStringLiteral("DisplayBandeDecision")), QStringLiteral("TRUE"));
    EXPECT_EQ(ValeurImp(a, QStringLiteral("TypeFait")), QString());

    // A sanction without a day gives a fixed phrase, where a fact without a sanction gave no
    // DateHoraireSanction at all.
    auto sansDate = Fait(true);
    EXPECT_EQ(ValeurImp(DonneesRapportComportement(*eleve, sansDate.get(), profs),
                        QStringLiteral("DateHoraireSanction")),
              QStringLiteral("Aucune date fixée"));

    // The six school texts are taken by position: the second and third are joined by a comma into
    // "Rue Haute,12", and year 2024 becomes "2024-2025". The brackets around the expected list
    // keep the macro from splitting it at its commas.
    EXPECT_EQ(VariablesRapportComportement({QStringLiteral("Athénée"), QStringLiteral("Rue Haute"),
                                            QStringLiteral("12"), QStringLiteral("1000"),
                                            QStringLiteral("Bruxelles"), QStringLiteral("02/123")},
                                           2024),
              (QStringList{QStringLiteral("NomEcole=Athénée"), QStringLiteral("AdresseEcole=Rue Haute,12"),
                           QStringLiteral("CPEcole=1000"), QStringLiteral("LocaliteEcole=Bruxelles"),
                           QStringLiteral("TelEcole=02/123"), QStringLiteral("AnneeScolaire=2024-2025")}));
}

} // namespace
