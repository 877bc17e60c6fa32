// The agreement wizard offscreen on the fixture school and a small address
// book: both routes, the places offered, a temporary place, an internship
// changed, and what "Terminer" refuses.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/WordModelsSchema.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "internships/ReglesConvention.h"
#include "internships/ui/Frm_Convention.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

// Drives the wizard's widgets directly and compares three things: what the pages show, what the
// database holds afterwards, and what the objects in memory keep. The fixture builds the school,
// an address book of four employers and three document models, then opens the year; a test creates
// a wizard on one pupil, picks an employer, walks forward page by page and finishes or cancels.
// Message boxes are collected in a shared list that the tests expect to be empty or to hold one
// refusal. To check a write, the year is opened again, so values are compared with the stored rows
// and not with objects the wizard has just filled.
constexpr int kAnneeConvention = 2025;
constexpr int kConvSiege = 1;    // Garage Central, head office with two places
constexpr int kConvBranche = 2;  // its branch in Jambes
constexpr int kConvAtelier = 3;  // its workshop, another place
constexpr int kConvSansLieu = 4; // a baker without any place
constexpr int kConvLambert = 10; // contact of the head office
constexpr int kConvMartin = 11;  // contact of the branch
constexpr int kConvGarage = 1;   // sector of the head office
constexpr int kConvHoreca = 2;   // sector of the branch

// A base class rather than a member, because bases are built before members: the schemas are
// registered and the clock is fixed by the time the fixture's TestDataModule is constructed.
// Destruction runs the other way, so the clock is released last.
struct SchemasConvention
{
    SchemasConvention()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterWordModelsSchema();
        RegisterInternshipsSchema();
        // The school year is named by its first calendar year, so 2025 + 1 puts "now" on 10 March
        // 2026 at 9:00, inside the year and before the start date of 16 March typed for the new
        // internship.
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeConvention + 1, 3, 10, 9, 0, 0));
    }
    ~SchemasConvention() { Clock::Reset(); }
};

// Answers every box "OK" and keeps it, so that a test sees what was said.
class TBoitesConvention : public ScopedMessageResponder
{
public:
    // The box is stored before it is answered, and nothing ever waits for a user. Warnings and
    // errors get the same "OK", so a test has to look at the kind in Shown to tell them apart.
    MessageAnswer Answer(const MessageRequest &box) override
    {
        Shown.append(box);
        return MessageAnswer::Ok;
    }
    // One text per line, used as the failure message when an unexpected box turned up.
    QString Textes() const
    {
        QStringList t;
        for (const MessageRequest &b : Shown)
            t << b.text;
        return t.join(QLatin1Char('\n'));
    }
    // Grows for the whole life of the fixture; a test that loops over several refusals has to
    // clear it before each one.
    QList<MessageRequest> Shown;
};

// Reads the first value of a query as a number, so it serves for single columns such as PARENT_ID
// as well as for counts. A value that is not a number comes back as 0.
int CompteConvention(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// SchemasConvention stands first in the base list on purpose: bases are constructed in that order,
// ahead of the members. The destructor puts the current user back before the members go.
class AssistantConvention : private SchemasConvention, public ::testing::Test
{
protected:
    // The user is copied here, before the body replaces it with one holding every right; the
    // destructor needs that copy so the next test does not inherit those rights.
    AssistantConvention() : sauveUser(CurrentUser)
    {
        school = BuildSchoolFixture({.students = 40, .year = kAnneeConvention});
        CurrentUser = UtilisateurTousDroits();
        // Each row has a role. The branch (2) carries its own VAT number, BE0999, and commission,
        // 999, which differ from the head office's, so a test can tell whose data is displayed.
        // The workshop (3) and the branch both have PARENT_ID 1, which makes them places of the
        // head office. The bakery (4) has no children.
        ExecSql(QStringLiteral(
            "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, RUE, NUMERO, CODE_POSTAL, LOCALITE, TELEPHONE, TVA, "
            "ONSS, "
            "COMMISION_PARIT, NOMBRE_SALARIE, PARENT_ID, FLG_TEMPORAIRE) VALUES "
            "(1, 'Garage Central', 'Rue Haute', '5', '5000', 'Namur', '081 00 00 00', 'BE0123', 'ONSS-1', "
            "'112', "
            "14, 0, 0), "
            "(2, 'Garage Central - Jambes', 'Avenue Prince', '9', '5100', 'Jambes', '081 99 99 99', "
            "'BE0999', "
            "'ONSS-9', '999', 3, 1, 0), "
            "(3, 'Atelier Nord', 'Rue du Nord', '1', '5020', 'Champion', '', '', '', '', 0, 1, 0), "
            "(4, 'Boulangerie Solo', 'Place Verte', '2', '4000', 'Liège', '', 'BE0444', '', '118', 2, 0, "
            "0)"));
        ExecSql(
            QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM, "
                           "FONCTION, TELEPHONE, MAIL) "
                           "VALUES (10, 1, 'Lambert', 'Anne', 'Gérante', '081 00 00 01', 'anne@garage.be'), "
                           "(11, 2, 'Martin', 'Paul', 'Chef d''atelier', '081 99 99 98', 'paul@garage.be')"));
        ExecSql(
            QStringLiteral("INSERT INTO SECTEUR_ACTIVITE (SECTEUR_ID, LIBELLE, COMMISSION_PARITAIRE) VALUES "
                           "(1, 'Garage', '112'), (2, 'Horeca', '302')"));
        ExecSql(QStringLiteral(
            "INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (SECTEUR_ID, EMPLOYEUR_ID) VALUES (1, 1), (2, 2)"));
        // The rows above were given their ids by hand (1 to 4, 10 and 11), and some tests insert
        // an internship 7. Moving the counters to 50 keeps newly numbered rows away from those
        // ids.
        ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 50 WHERE TABLE_NAME IN ('EMPLOYEURS', "
                               "'RESP_EMPLOYEURS', 'STAGE')"));
        {
            // The third model belongs to another family, so the wizard's list can be checked for
            // leaving it out. EXPECT is used because googletest's ASSERT macros return from the
            // function and cannot be used in a constructor.
            TModelesDocuments modeles;
            const std::pair<const char *, int> liste[] = {{"Convention alternance", kFamilleContratStage},
                                                          {"Convention été", kFamilleContratStage},
                                                          {"Lettre de rupture", kFamilleRuptureStage}};
            for (const auto &[libelle, famille] : liste) {
                auto *m = new TModeleDocument;
                m->Libelle = QString::fromUtf8(libelle);
                m->Famille = std::uint8_t(famille);
                m->SetLayout(QByteArray("docx"));
                EXPECT_EQ(modeles.AddModele(m), m);
            }
            EXPECT_TRUE(modeles.Save());
        }
        // Takes the first pupil who is not the fixture's adult: if the first id is adultId, the
        // second one is used.
        mineurId =
            school.studentIds.first() == school.adultId ? school.studentIds.at(1) : school.studentIds.first();
        // Comes last so that the year is opened once the employers, contacts, sectors and models
        // are in the database.
        Ouvre();
    }
    ~AssistantConvention() override { CurrentUser = sauveUser; }

    // The year read again, as a new window would find it.
    void Ouvre()
    {
        // The former year is destroyed before the new one is built, so the two never exist
        // together. Pupils and internships obtained from the old year must be fetched again from
        // the new one.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeConvention, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    // Prepares a wizard without a modal run: the pupil and the internship are set first, then
    // FormShow is called by hand because the window is never shown. A null stage means a new
    // internship. EXPECT is used because a function that returns a value cannot contain ASSERT.
    std::unique_ptr<TFrmConvention> Assistant(int eleveId, TStage *stage = nullptr)
    {
        TEleve *eleve = ecole->GetEleveById(eleveId);
        EXPECT_NE(eleve, nullptr);
        auto wiz = std::make_unique<TFrmConvention>();
        wiz->SetEleve(eleve);
        wiz->SetStage(stage);
        wiz->FormShow();
        return wiz;
    }

    // findText matches the whole text and its case by default, so "Garage Central" does not select
    // "Garage Central - Jambes". A failed ASSERT leaves only this helper; the calling test goes
    // on.
    static void Choisit(TFrmConvention &wiz, const QString &nom)
    {
        const int i = wiz.cmbEmployeur->findText(nom);
        ASSERT_GE(i, 0) << nom.toStdString();
        wiz.cmbEmployeur->setCurrentIndex(i);
    }

    // Goes forward only, and does nothing if the page is already current. The ASSERT also ends the
    // loop: when a page refuses to be left, the name would never change, so the helper returns and
    // reports the page it is stuck on.
    static void Avance(TFrmConvention &wiz, const QString &page)
    {
        while (wiz.Wizard1->CurrentName() != page)
            ASSERT_TRUE(wiz.Wizard1->Next()) << "bloqué sur " << wiz.Wizard1->CurrentName().toStdString();
    }

    static QStringList Textes(const QComboBox *liste)
    {
        QStringList t;
        for (int i = 0; i < liste->count(); ++i)
            t << liste->itemText(i);
        return t;
    }

    static QStringList Textes(const QListWidget *liste)
    {
        QStringList t;
        for (int i = 0; i < liste->count(); ++i)
            t << liste->item(i)->text();
        return t;
    }

    // Both counts cover the whole table, whatever the pupil or the kind of employer, so a stray
    // row anywhere is noticed.
    int NbStages() const { return CompteConvention(QStringLiteral("SELECT COUNT(*) FROM STAGE")); }
    int NbEmployeurs() const { return CompteConvention(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")); }

    // The pupil's only internship as the model reads it from the database.
    TStage *StageRelu(int eleveId)
    {
        // Reopening replaces the fixture's year, so a test has to finish with its earlier pupil
        // and internship pointers before calling this. Anything but exactly one internship gives
        // null, which also catches a change written as a second row; callers check for it with
        // ASSERT_NE.
        Ouvre();
        TStages *stages = ecole->GetEleveById(eleveId)->GetStages();
        EXPECT_EQ(stages->Count(), 1);
        return stages->Count() == 1 ? stages->GetItem(0) : nullptr;
    }

    // Declaration order matters: env is built before the other members and destroyed after them,
    // so the year is gone before the test database environment is taken down.
    TestDataModule env;
    TBoitesConvention boites;
    TUser sauveUser;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    int mineurId = 0;
};

} // namespace

// The first page cannot be left until an employer of the list is named.
TEST_F(AssistantConvention, FirstPageWaitsForAnEmployer)
{
    // The disabled button and the refusing Next() are checked separately, since a test or another
    // caller can call Next() without going through the button.
    auto wiz = Assistant(mineurId);
    EXPECT_EQ(wiz->windowTitle(), QStringLiteral("Rédaction du contrat de Stage"));
    EXPECT_EQ(wiz->Wizard1->CurrentName(), TReglesConvention::PageEntreprise);
    EXPECT_FALSE(wiz->Wizard1->btnSuivant->isEnabled());
    EXPECT_FALSE(wiz->Wizard1->Next());

    // A free text that matches no employer leaves the legal data empty as well as the button
    // disabled.
    wiz->cmbEmployeur->setEditText(QStringLiteral("Garage inconnu"));
    EXPECT_FALSE(wiz->Wizard1->btnSuivant->isEnabled());
    EXPECT_TRUE(wiz->lblTVA->text().isEmpty());

    // Typed in another case, the name still finds its employer.
    wiz->cmbEmployeur->setEditText(QStringLiteral("boulangerie solo"));
    ASSERT_NE(wiz->EmployeurChoisi(), nullptr);
    EXPECT_EQ(wiz->EmployeurChoisi()->Id, kConvSansLieu);
    EXPECT_TRUE(wiz->Wizard1->btnSuivant->isEnabled());
    EXPECT_EQ(wiz->lblTVA->text(), QStringLiteral("BE0444"));
}

// A head office takes the place page; a branch skips it, shows the head
// office's address and legal data, and its own contacts and sectors.
TEST_F(AssistantConvention, RoutesOfHeadOfficeAndBranch)
{
    // Both cases expect the same VAT number, street, town and commission, because a branch shows
    // those of its head office. Only the route, the contacts, the sectors and the name of the
    // place differ.
    struct Cas
    {
        QString nom;
        QString route;
        QString tva, rue, localite, commission;
        QStringList contacts, secteurs;
        QString adresseLieu; // the address page's "Nom:"
    } const cas[] = {
        {QStringLiteral("Garage Central"),
         TReglesConvention::Route1,
         QStringLiteral("BE0123"),
         QStringLiteral("Rue Haute"),
         QStringLiteral("5000 Namur"),
         QStringLiteral("112"),
         {QStringLiteral("Lambert")},
         {QStringLiteral("Garage")},
         QStringLiteral("Garage Central")},
        {QStringLiteral("Garage Central - Jambes"),
         TReglesConvention::Route2,
         QStringLiteral("BE0123"),
         QStringLiteral("Rue Haute"),
         QStringLiteral("5000 Namur"),
         QStringLiteral("112"),
         {QStringLiteral("Martin")},
         {QStringLiteral("Horeca")},
         QStringLiteral("Garage Central - Jambes")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        // A new wizard for each case, so that nothing chosen for the head office carries over to
        // the branch.
        auto wiz = Assistant(mineurId);
        Choisit(*wiz, c.nom);
        EXPECT_EQ(wiz->Wizard1->Route(), c.route);
        EXPECT_EQ(wiz->lblTVA->text(), c.tva);
        // Only the street is looked for, as the label may hold more than that; the second line is
        // compared whole, "5000" and "Namur" joined by a space.
        EXPECT_TRUE(wiz->lblAdresse1->text().contains(c.rue)) << wiz->lblAdresse1->text().toStdString();
        EXPECT_EQ(wiz->lblAdresse2->text(), c.localite);
        EXPECT_EQ(wiz->lblCommission->text(), c.commission);
        EXPECT_EQ(Textes(wiz->cmbRepresentant), c.contacts);
        EXPECT_EQ(Textes(wiz->cmbTuteur), c.contacts);
        EXPECT_EQ(Textes(wiz->cmbSecteur), c.secteurs);

        // The result is not tested here because the page reached says more: the place page for the
        // head office, the address page at once for the branch.
        wiz->Wizard1->Next();
        const bool route1 = c.route == TReglesConvention::Route1;
        EXPECT_EQ(wiz->Wizard1->CurrentName(),
                  route1 ? TReglesConvention::PageLieu : TReglesConvention::PageAdresseLieu);
        // For the branch this does not move, the page being current already; for the head office
        // it leaves the place page with the head office still chosen.
        Avance(*wiz, TReglesConvention::PageAdresseLieu);
        EXPECT_EQ(wiz->edLieuNom->text(), c.adresseLieu);
        // An existing employer's address is only displayed here; the fields open up for a
        // particular place alone.
        EXPECT_TRUE(wiz->edLieuNom->isReadOnly());

        Avance(*wiz, TReglesConvention::PageRepresentants);
        // Contacts have to be selected before their function and mail are displayed, so the labels
        // are read only after this.
        wiz->cmbTuteur->setCurrentIndex(0);
        EXPECT_FALSE(wiz->lblFonctionTuteur->text().isEmpty());
        EXPECT_FALSE(wiz->lblMailTuteur->text().isEmpty());
        Avance(*wiz, TReglesConvention::PageFin);
        EXPECT_TRUE(wiz->Wizard1->btnTerminer->isEnabled());
    }
}

// Places are offered only by an employer that has some; choosing one selects
// the first, and the address page shows the place chosen.
TEST_F(AssistantConvention, PlacesOfferedOrDisabled)
{
    auto wiz = Assistant(mineurId);
    Choisit(*wiz, QStringLiteral("Garage Central"));
    Avance(*wiz, TReglesConvention::PageLieu);
    EXPECT_TRUE(wiz->rbSiegeSocial->isChecked());
    EXPECT_TRUE(wiz->rbLieuExploitation->isEnabled());
    // The list is in order of name, not of id: "Atelier Nord" is 3 and comes before the branch,
    // which is 2. That is why the first place selected below is the workshop.
    EXPECT_EQ(Textes(wiz->lstLieux),
              QStringList({QStringLiteral("Atelier Nord"), QStringLiteral("Garage Central - Jambes")}));
    // While the head office is chosen there is no place, even though the list is already filled.
    EXPECT_EQ(wiz->LieuChoisi(), nullptr);
    EXPECT_FALSE(wiz->lstLieux->isEnabled());

    // click() rather than setChecked(): it acts as a user would and emits clicked, which
    // setChecked() does not.
    wiz->rbLieuExploitation->click();
    EXPECT_TRUE(wiz->lstLieux->isEnabled());
    ASSERT_NE(wiz->LieuChoisi(), nullptr);
    EXPECT_EQ(wiz->LieuChoisi()->Id, kConvAtelier);
    wiz->Wizard1->Next();
    EXPECT_EQ(wiz->edLieuNom->text(), QStringLiteral("Atelier Nord"));
    EXPECT_EQ(wiz->edLieuLocalite->text(), QStringLiteral("Champion"));

    // Back to the first page for an employer without places.
    wiz->Wizard1->ShowPage(TReglesConvention::PageEntreprise);
    // The place option was chosen for the previous employer. Changing to one without places has to
    // empty the list and bring the choice back to the head office, or the old place would stay
    // selected.
    Choisit(*wiz, QStringLiteral("Boulangerie Solo"));
    Avance(*wiz, TReglesConvention::PageLieu);
    EXPECT_FALSE(wiz->rbLieuExploitation->isEnabled());
    EXPECT_EQ(wiz->lstLieux->count(), 0);
    EXPECT_TRUE(wiz->rbSiegeSocial->isChecked());
}

// Finished through the modal run: every value lands in one STAGE row, the
// head office as place (0), and the print choice gives 6.
TEST_F(AssistantConvention, NewInternshipIsWrittenAndAsksForPrinting)
{
    // The same entries are made twice and only the print box differs, so the two results can be
    // put down to it alone.
    struct Cas
    {
        bool imprimer;
        int resultat;
    } const cas[] = {{true, ResultatImprimerConvention}, {false, QDialog::Accepted}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.imprimer);
        // The first case leaves its row behind, and StageRelu accepts exactly one; the year is
        // then reopened so that it does not still hold the deleted internship.
        ExecSql(QStringLiteral("DELETE FROM STAGE"));
        Ouvre();
        TEleve *eleve = ecole->GetEleveById(mineurId);
        TFrmConvention wiz;
        wiz.SetEleve(eleve);
        // The teacher comes from the school fixture, so the id is not known in advance. It is
        // taken from the combo inside the handler and compared with the stored row later.
        int profId = 0;
        // The handler stands in for the user: it has to exist before Execute() is called, it fills
        // the pages during the modal run, and the value it returns is the wizard's own result
        // after the click on "Terminer".
        ScopedModalHandler reponse([&](QDialog &) {
            Choisit(wiz, QStringLiteral("Garage Central"));
            Avance(wiz, TReglesConvention::PageRepresentants);
            wiz.cmbRepresentant->setCurrentIndex(0);
            wiz.cmbTuteur->setCurrentIndex(0);
            wiz.cmbSecteur->setCurrentIndex(0);
            Avance(wiz, TReglesConvention::PageEcole);
            wiz.cmbMaitreStage->setCurrentIndex(0);
            profId = wiz.cmbMaitreStage->currentData().toInt();
            Avance(wiz, TReglesConvention::PageDuree);
            wiz.edDuree->setText(QStringLiteral("6"));
            wiz.dtDebut->setDate(QDate(2026, 3, 16));
            wiz.dtFin->setDate(QDate(2026, 9, 15));
            wiz.edPeriodeEssai->setText(QStringLiteral("1"));
            wiz.edHeuresFormation->setText(QStringLiteral("38"));
            wiz.edHeuresEntreprise->setText(QStringLiteral("24"));
            Avance(wiz, TReglesConvention::PageIndemnites);
            // The amount is typed with a decimal comma and must be stored as 312.75; the same kind
            // of amount typed with a point is refused in another test.
            wiz.edIndemnite->setText(QStringLiteral("312,75"));
            wiz.dtPremierPaiement->setDate(QDate(2026, 4, 1));
            Avance(wiz, TReglesConvention::PageModele);
            // The second model is chosen by its name, so the DOCS_ID checked later cannot be right
            // merely because the first entry was taken.
            wiz.cmbModele->setCurrentIndex(wiz.cmbModele->findText(QStringLiteral("Convention été")));
            Avance(wiz, TReglesConvention::PageFin);
            EXPECT_TRUE(wiz.cbImprimer->isChecked());
            wiz.cbImprimer->setChecked(c.imprimer);
            wiz.Wizard1->btnTerminer->click();
            return wiz.result();
        });
        EXPECT_EQ(wiz.Execute(), c.resultat);
        EXPECT_TRUE(boites.Shown.isEmpty()) << boites.Textes().toStdString();
        ASSERT_NE(wiz.Stage(), nullptr);
        // The internship the wizard hands back must be the very object in the pupil's list, not a
        // copy beside it. This is checked before StageRelu replaces the year.
        EXPECT_EQ(wiz.Stage(), eleve->GetStages()->FindById(wiz.Stage()->Id));
        // "Lettre de rupture" is missing because its family is kFamilleRuptureStage; only the
        // contract models are offered.
        EXPECT_EQ(Textes(wiz.cmbModele),
                  QStringList({QStringLiteral("Convention alternance"), QStringLiteral("Convention été")}));

        TStage *relu = StageRelu(mineurId);
        ASSERT_NE(relu, nullptr);
        ASSERT_NE(relu->Employeur, nullptr);
        EXPECT_EQ(relu->Employeur->Id, kConvSiege);
        EXPECT_EQ(relu->ELEVE_ID, mineurId);
        EXPECT_EQ(relu->ANNEE_SCOLAIRE, kAnneeConvention);
        // No row of its own is needed for the head office as place: LIEU_ID 0 stands for it.
        EXPECT_EQ(relu->LIEU_ID, 0);
        EXPECT_EQ(relu->DATE_DEBUT.ToDate(), QDate(2026, 3, 16));
        EXPECT_EQ(relu->DATE_FIN.ToDate(), QDate(2026, 9, 15));
        EXPECT_EQ(relu->PREMIER_PAIEMENT.ToDate(), QDate(2026, 4, 1));
        EXPECT_EQ(relu->DUREE, 6);
        EXPECT_EQ(relu->PERIODE_ESSAI_M, 1);
        EXPECT_EQ(relu->NB_HEURE_FORMATION, 38);
        EXPECT_EQ(relu->NB_HEURE_ENTREPRISE, 24);
        EXPECT_DOUBLE_EQ(relu->SALAIRE_MENSUEL, 312.75);
        EXPECT_EQ(relu->PROF_ID, profId);
        // Without this, an empty teacher list would give 0 on both sides and the comparison above
        // would pass.
        EXPECT_NE(profId, 0);
        TModelesDocuments modeles;
        ASSERT_NE(modeles.FindByLibelle(QStringLiteral("Convention été")), nullptr);
        // The model's id was allotted when it was saved, so it is looked up again by its name
        // instead of being written as a number.
        EXPECT_EQ(relu->DOCS_ID, modeles.FindByLibelle(QStringLiteral("Convention été"))->Id);
        ASSERT_NE(relu->Representant, nullptr);
        EXPECT_EQ(relu->Representant->Id, kConvLambert);
        ASSERT_NE(relu->Tuteur, nullptr);
        EXPECT_EQ(relu->Tuteur->Id, kConvLambert);
        ASSERT_NE(relu->Secteur, nullptr);
        EXPECT_EQ(relu->Secteur->Id, kConvGarage);
        EXPECT_FALSE(relu->IsRompu());
    }
}

// "Annuler" writes nothing.
TEST_F(AssistantConvention, CancelWritesNothing)
{
    TFrmConvention wiz;
    wiz.SetEleve(ecole->GetEleveById(mineurId));
    // Cancels from the last page with an employer chosen, at the point where "Terminer" would have
    // had something to write.
    ScopedModalHandler reponse([&](QDialog &) {
        Choisit(wiz, QStringLiteral("Garage Central"));
        Avance(wiz, TReglesConvention::PageFin);
        wiz.Wizard1->btnAnnuler->click();
        return wiz.result();
    });
    EXPECT_EQ(wiz.Execute(), QDialog::Rejected);
    EXPECT_EQ(wiz.Stage(), nullptr);
    EXPECT_EQ(NbStages(), 0);
}

// A particular place becomes a temporary row under the head office, written
// with the internship; the next wizard lists it among the head office's
// places but not among the employers.
TEST_F(AssistantConvention, TemporaryPlaceIsCreatedAndListedNextTime)
{
    // Counted before the wizard opens, so that exactly one new employer row can be required
    // afterwards.
    const int avant = NbEmployeurs();
    {
        // The inner block destroys this wizard before StageRelu replaces the year its pupil came
        // from.
        auto wiz = Assistant(mineurId);
        Choisit(*wiz, QStringLiteral("Garage Central"));
        Avance(*wiz, TReglesConvention::PageLieu);
        wiz->rbLieuParticulier->click();
        wiz->Wizard1->Next();
        // A particular place starts from empty fields that can be typed in, although the head
        // office's address would have been shown with the other choice.
        EXPECT_TRUE(wiz->edLieuNom->text().isEmpty());
        EXPECT_FALSE(wiz->edLieuNom->isReadOnly());
        wiz->edLieuNom->setText(QStringLiteral("Chantier Wépion"));
        wiz->edLieuRue->setText(QStringLiteral("Chaussée de Dinant"));
        wiz->edLieuLocalite->setText(QStringLiteral("Wépion"));
        // What was typed survives a visit to the next page and back.
        wiz->Wizard1->Next();
        wiz->Wizard1->Back();
        EXPECT_EQ(wiz->edLieuNom->text(), QStringLiteral("Chantier Wépion"));
        Avance(*wiz, TReglesConvention::PageFin);
        wiz->cbImprimer->setChecked(false);
        wiz->Wizard1->Finish();
        EXPECT_TRUE(boites.Shown.isEmpty()) << boites.Textes().toStdString();
        EXPECT_EQ(wiz->result(), QDialog::Accepted);
    }
    ASSERT_EQ(NbEmployeurs(), avant + 1);
    // The new id is not known, so the row is found by its name. A missing row would give 0, hence
    // the check that it is above 0 before it is used in the queries that follow.
    const int lieuId =
        FirstValue(QStringLiteral("SELECT EMPLOYEUR_ID FROM EMPLOYEURS WHERE NOM = 'Chantier Wépion'"))
            .toInt();
    EXPECT_GT(lieuId, 0);
    EXPECT_EQ(CompteConvention(
                  QStringLiteral("SELECT PARENT_ID FROM EMPLOYEURS WHERE EMPLOYEUR_ID = %1").arg(lieuId)),
              kConvSiege);
    EXPECT_EQ(
        CompteConvention(
            QStringLiteral("SELECT FLG_TEMPORAIRE FROM EMPLOYEURS WHERE EMPLOYEUR_ID = %1").arg(lieuId)),
        1);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT LOCALITE FROM EMPLOYEURS WHERE EMPLOYEUR_ID = %1").arg(lieuId))
            .toString(),
        QStringLiteral("Wépion"));
    TStage *relu = StageRelu(mineurId);
    ASSERT_NE(relu, nullptr);
    // Ties the two rows together: the internship must carry the id given to the new place in the
    // same finish.
    EXPECT_EQ(relu->LIEU_ID, lieuId);

    // Next time, on the year read again.
    auto wiz = Assistant(school.adultId);
    // findText gives -1 when nothing matches: a temporary place cannot be picked as an employer on
    // the first page.
    EXPECT_EQ(wiz->cmbEmployeur->findText(QStringLiteral("Chantier Wépion")), -1);
    Choisit(*wiz, QStringLiteral("Garage Central"));
    Avance(*wiz, TReglesConvention::PageLieu);
    EXPECT_TRUE(Textes(wiz->lstLieux).contains(QStringLiteral("Chantier Wépion")));
}

// A changed internship opens on its values and its place; "Terminer" writes
// the same row again, its break-off kept. Choosing the head office clears
// the place.
TEST_F(AssistantConvention, ChangedInternshipKeepsItsRowAndPlace)
{
    // The trial period, training hours, teacher and model are 0 here, while the place is the
    // workshop (3) and the row already has a break-off date and comment. The wizard has to cope
    // with the zeros and leave the break-off as it is.
    ExecSql(
        QStringLiteral(
            "INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, DATE_FIN, "
            "DUREE, "
            "PERIODE_ESSAI_M, SALAIRE_MENSUEL, NB_HEURE_ENTREPRISE, NB_HEURE_FORMATION, TUTEUR_ID, "
            "REPRESENTANT_ID, "
            "SECTEUR_ACTIVITE_ELEVE_ID, PROF_ID, LIEU_ID, DOCS_ID, DATE_RUPTURE, COMMENTAIRE_RUPTURE) VALUES "
            "(7, %1, %2, 1, '2025-10-01 00:00:00', '2026-06-30 00:00:00', 9, 0, 250.5, 20, 0, 10, 10, 1, 0, "
            "3, 0, "
            "'2026-02-01 00:00:00', 'Départ')")
            .arg(mineurId)
            .arg(kAnneeConvention));
    struct Cas
    {
        bool siege; // the head office chosen on the place page
        int lieu;
    } const cas[] = {{false, kConvAtelier}, {true, 0}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.siege);
        // Undoes what the previous case wrote, the 30 hours and possibly the place, so that both
        // start from place 3 and 20 hours. The year is reopened to read these values.
        ExecSql(QStringLiteral("UPDATE STAGE SET LIEU_ID = 3, NB_HEURE_ENTREPRISE = 20"));
        Ouvre();
        TStage *stage = ecole->GetEleveById(mineurId)->GetStages()->FindById(7);
        ASSERT_NE(stage, nullptr);
        auto wiz = Assistant(mineurId, stage);
        EXPECT_EQ(wiz->cmbEmployeur->currentText(), QStringLiteral("Garage Central"));
        EXPECT_EQ(wiz->edDuree->text(), QStringLiteral("9"));
        // A stored 0 is shown as an empty field, here and for the training hours; 250.5 appears
        // with a comma.
        EXPECT_EQ(wiz->edPeriodeEssai->text(), QString());
        EXPECT_EQ(wiz->edHeuresFormation->text(), QString());
        EXPECT_EQ(wiz->edIndemnite->text(), QStringLiteral("250,5"));
        EXPECT_EQ(wiz->dtDebut->date(), QDate(2025, 10, 1));
        EXPECT_EQ(wiz->cmbTuteur->currentText(), QStringLiteral("Lambert"));
        EXPECT_EQ(wiz->lblFonctionTuteur->text(), QStringLiteral("Gérante"));
        EXPECT_EQ(wiz->cmbSecteur->currentText(), QStringLiteral("Garage"));

        Avance(*wiz, TReglesConvention::PageLieu);
        // The stored LIEU_ID 3 has to select both the option and the entry of the list, otherwise
        // finishing without touching this page would lose the place.
        EXPECT_TRUE(wiz->rbLieuExploitation->isChecked());
        ASSERT_NE(wiz->LieuChoisi(), nullptr);
        EXPECT_EQ(wiz->LieuChoisi()->Id, kConvAtelier);
        if (c.siege)
            wiz->rbSiegeSocial->click();
        Avance(*wiz, TReglesConvention::PageDuree);
        wiz->edHeuresEntreprise->setText(QStringLiteral("30"));
        Avance(*wiz, TReglesConvention::PageFin);
        wiz->Wizard1->Finish();
        EXPECT_TRUE(boites.Shown.isEmpty()) << boites.Textes().toStdString();
        // The internship passed in is itself updated, not replaced by a new object. The pointer is
        // not used after the next step, which reopens the year.
        EXPECT_EQ(wiz->Stage(), stage);

        TStage *relu = StageRelu(mineurId);
        ASSERT_NE(relu, nullptr);
        // Id 7 together with StageRelu's demand for a single row shows that the row was updated
        // and no second one added.
        EXPECT_EQ(relu->Id, 7);
        EXPECT_EQ(relu->LIEU_ID, c.lieu);
        EXPECT_EQ(relu->NB_HEURE_ENTREPRISE, 30);
        EXPECT_EQ(relu->DUREE, 9);
        // The pages visited do not touch the break-off, so its date and comment must come through
        // the rewriting unchanged.
        EXPECT_EQ(relu->DATE_RUPTURE.ToDate(), QDate(2026, 2, 1));
        EXPECT_EQ(relu->COMMENTAIRE_RUPTURE, QStringLiteral("Départ"));
    }
}

// The representative panel is a minor's only; a minor's shows his
// responsable.
TEST_F(AssistantConvention, AdultPupilHasNoRepresentativePanel)
{
    ASSERT_NE(school.adultId, 0);
    auto adulte = Assistant(school.adultId);
    // isHidden() and not isVisible(): the wizard is never shown in this test, so isVisible() would
    // be false for the minor's panel too.
    EXPECT_TRUE(adulte->pnlRepresente->isHidden());
    EXPECT_FALSE(adulte->lblEleveNom->text().isEmpty());

    auto mineur = Assistant(mineurId);
    EXPECT_FALSE(mineur->pnlRepresente->isHidden());
    const tAdresseEleve adresse = ecole->GetEleveById(mineurId)->GetAdresse();
    EXPECT_EQ(mineur->lblRespNom->text(), adresse.NOM_RESP + QLatin1Char(' ') + adresse.PRENOM_RESP);
}

// What "Terminer" refuses says why and writes nothing: a particular place
// without a name, numbers that are not numbers. A changed internship keeps
// its values.
TEST_F(AssistantConvention, RefusedFinishWritesNothing)
{
    // This internship belongs to the adult and is with the bakery, so the table holds one row from
    // the start. The two "change" cases open it; the two others try to add one for the minor.
    ExecSql(QStringLiteral(
                "INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, "
                "DATE_FIN, DUREE, SALAIRE_MENSUEL, LIEU_ID) VALUES (7, %1, %2, 4, '2025-10-01 00:00:00', "
                "'2026-06-30 00:00:00', 9, 100, 0)")
                .arg(school.adultId)
                .arg(kAnneeConvention));
    // Each case breaks a single rule, and the message must contain the words that name the faulty
    // field. "12.50" is refused for its point, "vingt" and "cent" for not being figures.
    struct Cas
    {
        const char *nom;
        bool change; // the existing internship
        bool lieuParticulier;
        QString indemnite, heures;
        const char *motDuMessage;
    } const cas[] = {
        {"lieu sans nom", false, true, QString(), QString(), "lieu particulier"},
        {"indemnité au point", false, false, QStringLiteral("12.50"), QString(),
         "Une indemnité de formation de"},
        {"heures en texte", true, false, QString(), QStringLiteral("vingt"),
         "Nombre d'heures dans l'entreprise"},
        {"indemnité en texte", true, false, QStringLiteral("cent"), QString(),
         "Une indemnité de formation de"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Ouvre();
        const int eleveId = c.change ? school.adultId : mineurId;
        TStage *stage = c.change ? ecole->GetEleveById(eleveId)->GetStages()->FindById(7) : nullptr;
        auto wiz = Assistant(eleveId, stage);
        // Only a new internship needs an employer chosen; an existing one opens on its own.
        if (!c.change)
            Choisit(*wiz, QStringLiteral("Garage Central"));
        const int employeurs = NbEmployeurs();
        Avance(*wiz, TReglesConvention::PageLieu);
        if (c.lieuParticulier)
            wiz->rbLieuParticulier->click();
        // Jumps to the last page instead of walking there, because the address page would already
        // stop a place without a name. This way the check made by "Terminer" itself is reached.
        wiz->Wizard1->ShowPage(TReglesConvention::PageFin, true);
        // An empty string in the table means that the field is left as the wizard filled it.
        if (!c.heures.isEmpty())
            wiz->edHeuresEntreprise->setText(c.heures);
        if (!c.indemnite.isEmpty())
            wiz->edIndemnite->setText(c.indemnite);

        // Boxes kept from the previous case would spoil the count of exactly one below.
        boites.Shown.clear();
        wiz->Wizard1->Finish();
        ASSERT_EQ(boites.Shown.size(), 1) << boites.Textes().toStdString();
        // Wrong input is a warning; a row the database side refuses is reported as an error, as
        // the last test shows.
        EXPECT_EQ(boites.Shown.first().kind, MessageKind::Warning);
        EXPECT_TRUE(boites.Shown.first().text.contains(QString::fromUtf8(c.motDuMessage)))
            << boites.Shown.first().text.toStdString();
        EXPECT_EQ(wiz->result(), 0) << "l'assistant reste ouvert";
        // Stage() stays null even when an existing internship was passed in: it is filled by a
        // finish that succeeded.
        EXPECT_EQ(wiz->Stage(), nullptr);
        EXPECT_EQ(NbStages(), 1);
        EXPECT_EQ(NbEmployeurs(), employeurs);
        // The object in memory must be untouched too: 9 months, 100, and a state that does not
        // mark it as changed, so no half-applied entry is left on it.
        if (stage) {
            EXPECT_EQ(stage->DUREE, 9);
            EXPECT_DOUBLE_EQ(stage->SALAIRE_MENSUEL, 100);
            EXPECT_EQ(stage->State, osNoChange);
        }
    }
}

// The nameless particular place is refused already on leaving the address
// page.
TEST_F(AssistantConvention, NamelessPlaceStopsTheAddressPage)
{
    auto wiz = Assistant(mineurId);
    Choisit(*wiz, QStringLiteral("Garage Central"));
    Avance(*wiz, TReglesConvention::PageLieu);
    wiz->rbLieuParticulier->click();
    // This first Next() only goes from the place page to the address page; it is the second one,
    // with the name still empty, that must be refused.
    wiz->Wizard1->Next();
    EXPECT_FALSE(wiz->Wizard1->Next());
    EXPECT_EQ(wiz->Wizard1->CurrentName(), TReglesConvention::PageAdresseLieu);
    ASSERT_EQ(boites.Shown.size(), 1);
    EXPECT_TRUE(boites.Shown.first().text.contains(QStringLiteral("nom du lieu particulier")));
    // A name alone is enough to go on; street and town may stay empty.
    wiz->edLieuNom->setText(QStringLiteral("Chantier"));
    EXPECT_TRUE(wiz->Wizard1->Next());
}

// The temporary place and the internship land together: when the
// internship's row is refused (another workstation changed it), the place is
// not written either, the wizard says why and the internship keeps its
// values.
TEST_F(AssistantConvention, RefusedInternshipTakesItsTemporaryPlaceAlong)
{
    ExecSql(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, "
                           "DATE_FIN, DUREE, LIEU_ID) VALUES (7, %1, %2, 1, '2025-10-01 00:00:00', "
                           "'2026-06-30 00:00:00', 9, 3)")
                .arg(mineurId)
                .arg(kAnneeConvention));
    // The year was opened by the fixture before this row was inserted. Finding it here depends on
    // the pupil's internships being read at this first request, so nothing may ask for them
    // earlier in the test.
    TStage *stage = ecole->GetEleveById(mineurId)->GetStages()->FindById(7);
    ASSERT_NE(stage, nullptr);
    auto wiz = Assistant(mineurId, stage);
    Avance(*wiz, TReglesConvention::PageLieu);
    wiz->rbLieuParticulier->click();
    wiz->Wizard1->Next();
    wiz->edLieuNom->setText(QStringLiteral("Chantier Wépion"));
    Avance(*wiz, TReglesConvention::PageFin);
    // Both counts are taken before finishing, one in the table and one in the wizard's own list,
    // since the place has to vanish from the two alike.
    const int employeurs = NbEmployeurs();
    const int lieux = wiz->Employeurs()->GetLieux(wiz->Employeurs()->FindById(kConvSiege)).size();
    // Plays the other workstation: the wizard has read 9 months and the row now says 12. It must
    // come after the wizard is filled, or there would be no conflict when it finishes.
    ExecSql(QStringLiteral("UPDATE STAGE SET DUREE = 12 WHERE STAGE_ID = 7"));

    wiz->Wizard1->Finish();
    ASSERT_EQ(boites.Shown.size(), 1);
    EXPECT_EQ(boites.Shown.first().kind, MessageKind::Error);
    EXPECT_EQ(wiz->Stage(), nullptr);
    EXPECT_EQ(wiz->result(), 0);
    EXPECT_EQ(NbEmployeurs(), employeurs);
    // Undoing the database write is not enough: a place left in the memory list would still be
    // offered and would have no row behind it.
    EXPECT_EQ(wiz->Employeurs()->GetLieux(wiz->Employeurs()->FindById(kConvSiege)).size(), lieux);
    // The object goes back to the values it was read with, place 3 and 9 months. It takes neither
    // the particular place nor the 12 written from outside.
    EXPECT_EQ(stage->LIEU_ID, kConvAtelier);
    EXPECT_EQ(stage->DUREE, 9);
    EXPECT_EQ(CompteConvention(QStringLiteral("SELECT LIEU_ID FROM STAGE WHERE STAGE_ID = 7")), kConvAtelier);
}
