// The add-fact dialog of the late-arrivals list: its prepared text and
// choices, and the fact it leads to (or not) through the installed hook.
#include "discipline/ui/Frm_AjoutFaitDiscipline.h"

#include "absences/AbsencesSchema.h"
#include "absences/Retards.h"
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "discipline/Class_Discipline.h"
#include "discipline/DisciplineSchema.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Being the first base of the fixture, it registers the schemas before the fixture's members and
// body exist, hence before the database is made.
struct SchemaAjoutFait
{
    SchemaAjoutFait()
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
    }
};

class AjoutFaitRetard : private SchemaAjoutFait, public ::testing::Test
{
protected:
    // Loads a school of 2024 with the clock at 15 October. The eleve pointer comes from ecole, so
    // it must not be used once that school is gone.
    AjoutFaitRetard()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({40, 0, 2024});
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 15, 9, 30, 0));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(school.studentIds.at(0));
        // The labels are read through the same class the application uses; their order gives both
        // the expected list and the meaning of the indexes chosen in the tests.
        TTypeSanction types;
        types.Charge();
        libelles = types.TabTypeSanction;
    }
    ~AjoutFaitRetard() override
    {
        // The hook and the clock are global, so both are put back here to keep one test from
        // influencing the next.
        SetAttributionSanctionRetard({});
        Clock::Reset();
    }
    static TDateTime Oct(int d) { return TDateTime::EncodeDate(2024, 10, d); }

    // Reads the facts from the database, not from memory, one string each: date, level, proposed
    // sanction, details. Ordering by FAIT_ID keeps the order of creation. No row gives an empty
    // list.
    static QStringList Faits()
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT DATE_FAIT, NIVEAU_RETARD, SANCTION_PROPOSEE, DETAILS FROM "
                                   "FAIT_DISCIPLINE ORDER BY FAIT_ID"));
        q.Open();
        QStringList r;
        for (q.First(); !q.Eof(); q.Next())
            r << q.FieldByName(QStringLiteral("DATE_FAIT")).AsDateTime().ToDate().toString(Qt::ISODate) +
                     QLatin1Char('|') +
                     QString::number(q.FieldByName(QStringLiteral("NIVEAU_RETARD")).AsInteger()) +
                     QLatin1Char('|') + q.FieldByName(QStringLiteral("SANCTION_PROPOSEE")).AsString() +
                     QLatin1Char('|') + q.FieldByName(QStringLiteral("DETAILS")).AsString();
        return r;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    QStringList libelles;
    ScriptedMessageResponder boxes;
};

} // namespace

// The two cases cover the two wordings. A null first date gives a single day, "en date du mardi 8
// octobre"; two dates give "pour la période du 1 septembre 2024 au 30 septembre 2024", without
// weekday or leading zero.
TEST_F(AjoutFaitRetard, InitShowsThePupilTheTextAndTheTypesWithoutChoice)
{
    ASSERT_FALSE(libelles.isEmpty());
    const struct
    {
        int nombre;
        TDateTime premier, dernier;
        const char *suite;
    } cas[] = {
        {3, TDateTime(), Oct(8), " a comptabilisé 3 retards injustifiés en date du mardi 8 octobre 2024."},
        {5, TDateTime::EncodeDate(2024, 9, 1), TDateTime::EncodeDate(2024, 9, 30),
         " a comptabilisé 5 retards injustifiés pour la période du 1 septembre 2024 au 30 septembre 2024."}};
    for (const auto &c : cas) {
        TFrmAjoutFaitDiscipline d;
        d.Init(*eleve, c.nombre, c.premier, c.dernier);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Discipline"));
        EXPECT_EQ(d.lblTitre->text(), QStringLiteral("Nouveau Fait Disciplinaire"));
        EXPECT_EQ(d.lblNomEleve->text(), eleve->GetNomMajuscule());
        EXPECT_EQ(d.lblPrenom->text(), eleve->PRENOM);
        EXPECT_EQ(d.lblClasse->text(), eleve->Classe->GetLibelle());
        EXPECT_EQ(d.memFait->toPlainText(), eleve->PRENOM + QString::fromUtf8(c.suite));
        QStringList items;
        for (int i = 0; i < d.cmbTypeSanction->count(); ++i)
            items << d.cmbTypeSanction->itemText(i);
        EXPECT_EQ(items, libelles);
        // The list is filled but nothing is selected, so a fact can't take the first type merely
        // because nobody chose.
        EXPECT_TRUE(d.cmbTypeSanction->currentText().isEmpty());
    }
}

// Runs the same request three times through the hook, first cancelled and then validated twice,
// and compares the whole table after each pass.
TEST_F(AjoutFaitRetard, ValiderRecordsTheFactWithOrWithoutTypeAnnulerNothing)
{
    // Four late arrivals against a threshold of 3: the third one, on 3 October, dates the fact,
    // and the one on 7 October must not shift it.
    for (int d : {1, 2, 3, 7})
        DataModule1->DBItm->Execute(
            QStringLiteral(
                "INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (%1, '%2', 1, 2)")
                .arg(eleve->ELEVE_ID)
                .arg(Oct(d).ToDate().toString(Qt::ISODate) + QStringLiteral(" 00:00:00")));
    InstallAjoutFaitDiscipline();
    ASSERT_TRUE(bool(AttributionSanctionRetard()));
    TDemandeFaitRetard demande;
    // Both period dates are null, which leads to the single-day wording expected in texte.
    ASSERT_TRUE(PrepareFaitRetard(*ecole, *eleve, 3, CountRetardsInjustifiesAnnee(*eleve), TDateTime(),
                                  TDateTime(), QStringLiteral("EDUC"), demande));
    const QString texte =
        eleve->PRENOM + QStringLiteral(" a comptabilisé 3 retards injustifiés en date du jeudi 3 "
                                       "octobre 2024.");
    // The cancelled case has a type selected, to show that a choice alone records nothing. Index
    // -1 then records a fact without a type, and index 1 one with the second label.
    const struct
    {
        const char *bouton;
        int type; // index chosen, -1 none
        bool enregistre;
    } cas[] = {
        {"PNGButton1", 0, false}, {"btnAttribuerSanction", -1, true}, {"btnAttribuerSanction", 1, true}};
    QStringList attendus;
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.bouton) + std::to_string(c.type));
        int resultat = 0;
        // Stands in for the user while the dialog is modal, and lasts for one pass of the loop.
        // The cast holds because this hook opens no other kind of dialog here.
        ScopedModalHandler repond([&](QDialog &dlg) {
            auto &d = static_cast<TFrmAjoutFaitDiscipline &>(dlg);
            d.cmbTypeSanction->setCurrentIndex(c.type);
            d.findChild<QPushButton *>(QLatin1String(c.bouton))->click();
            resultat = d.result();
            return d.result();
        });
        EXPECT_EQ(AttributionSanctionRetard()(demande), c.enregistre);
        // Cancelling ends with 2, not with QDialog::Rejected, which is 0, so a caller has to
        // compare with 1 rather than test for non-zero.
        EXPECT_EQ(resultat, c.enregistre ? 1 : 2);
        // The expected list grows with the passes: 0, 1, then 2 rows. Without a type the third
        // field is empty, so the row begins "2024-10-03|1||".
        if (c.enregistre)
            attendus << QStringLiteral("2024-10-03|1|") + (c.type < 0 ? QString() : libelles.at(c.type)) +
                            QLatin1Char('|') + texte;
        EXPECT_EQ(Faits(), attendus);
    }
}

// The request is filled by hand, without PrepareFaitRetard, to get a date that the 2024 school
// year doesn't contain: 5 September 2025. The function is called directly, as this test installs
// no hook.
TEST_F(AjoutFaitRetard, ADayOutsideTheYearIsToldAndNothingIsWritten)
{
    TDemandeFaitRetard demande;
    demande.Eleve = eleve;
    demande.Nombre = 2;
    demande.Premier = TDateTime::EncodeDate(2025, 8, 1);
    demande.Dernier = demande.DateFait = TDateTime::EncodeDate(2025, 9, 5);
    demande.CodeUser = QStringLiteral("EDUC");
    ScopedModalHandler repond([](QDialog &dlg) {
        dlg.findChild<QPushButton *>(QStringLiteral("btnAttribuerSanction"))->click();
        return dlg.result();
    });
    // The answer is scripted before the call, because the message box opens inside it.
    boxes.Script(MessageAnswer::Ok);
    EXPECT_FALSE(AttribueSanctionRetard(demande));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text,
              QStringLiteral("La date du fait est en dehors des limites de l'année scolaire en cours."));
    EXPECT_TRUE(Faits().isEmpty());
    // The register in memory must be unchanged too; a fact left pending there could be written by
    // a later save.
    EXPECT_FALSE(eleve->GetRegistreDiscipline()->IsModified());
}
