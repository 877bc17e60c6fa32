// The bank window's two dialogs: the re-assignment dialog's choices, person
// lists and warnings; the manual assignment through the docked window of a
// logged-in user, the re-assignment of another year's line and the payer
// search.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/HistoriqueVirements.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/ui/Frm_AttributionVirement.h"
#include "fees/ui/Frm_ChangementMouvement.h"
#include "fees/ui/Frm_Virement.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Deliberately not in alphabetical order, so that the sorting can be checked. The ids must follow
// their names: once sorted, index 0 is Léa (11) and index 1 Hugo (12).
QList<TChoixPersonne> ElevesDialogue()
{
    return {{QStringLiteral("Petit Hugo"), 12}, {QStringLiteral("Durand Léa (radié)"), 11}};
}

// Also unsorted: in the dialog Lambert Marc (8) comes first and Vasseur Anne (7) second.
QList<TChoixPersonne> PersonnelDialogue()
{
    return {{QStringLiteral("Vasseur Anne (archivé)"), 7}, {QStringLiteral("Lambert Marc"), 8}};
}

// The texts in displayed order, so that one comparison checks content, order and count together.
QStringList Entrees(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

TEST(ChangementMouvement, ShowsTheModulesAndSortedLists)
{
    // The childcare entry depends on SetGarderie; everything else must be the same in both rounds.
    for (const bool garderie : {false, true}) {
        TFrmChangementMouvement dlg;
        dlg.SetGarderie(garderie);
        dlg.SetPersonnes(ElevesDialogue(), PersonnelDialogue());
        QStringList modules{QStringLiteral("Veuillez sélectionner un module"), QStringLiteral("Module frais"),
                            QStringLiteral("Module repas")};
        if (garderie)
            modules << QStringLiteral("Module garderie");
        dlg.show();
        EXPECT_EQ(Entrees(dlg.cmbModule), modules);
        EXPECT_EQ(dlg.cmbModule->currentIndex(), 0);
        EXPECT_EQ(Entrees(dlg.cmbListeEleve),
                  QStringList({QStringLiteral("Durand Léa (radié)"), QStringLiteral("Petit Hugo")}));
        EXPECT_EQ(Entrees(dlg.cmbPersonnel),
                  QStringList({QStringLiteral("Lambert Marc"), QStringLiteral("Vasseur Anne (archivé)")}));
        EXPECT_TRUE(dlg.MemeEleve());
        EXPECT_FALSE(dlg.pnlPersonne->isVisible());
    }
}

// "Valider" keeps the dialog open with the matching warning until the
// choices are complete; a staff member forces the meal module.
TEST(ChangementMouvement, ValiderChecksTheChoices)
{
    // Each case is a set of user actions followed by the state expected after "Valider". `module`
    // is the index in the module list, where 0 is the prompt; a pupil or staff id of 0 means
    // nobody. These values are checked for refused choices too.
    const struct
    {
        const char *nom;
        std::function<void(TFrmChangementMouvement &)> choisit;
        const char *avertissement; // empty: accepted
        int module, eleve, personnel;
    } cas[] = {
        {"no module", [](TFrmChangementMouvement &) {}, "Vous n'avez pas sélectionné de module.", 0, 0, 0},
        {"same pupil, fees", [](TFrmChangementMouvement &d) { d.cmbModule->setCurrentIndex(1); }, "", 1, 0,
         0},
        {"another pupil not chosen",
         [](TFrmChangementMouvement &d) {
             // "Another pupil" is chosen but no name, so the warning concerns the pupil although
             // the module is valid.
             d.rbAutreEleve->click();
             d.rbEleve->click();
             d.cmbModule->setCurrentIndex(2);
         },
         "Vous n'avez pas sélectionné d'élève", 2, 0, 0},
        {"another person, no radio",
         [](TFrmChangementMouvement &d) {
             // Neither the pupil nor the staff radio is clicked here; the dialog then asks for a
             // pupil.
             d.rbAutreEleve->click();
             d.cmbModule->setCurrentIndex(1);
         },
         "Vous n'avez pas sélectionné d'élève", 1, 0, 0},
        {"a pupil typed in another case",
         [](TFrmChangementMouvement &d) {
             d.rbAutreEleve->click();
             d.rbEleve->click();
             // The name is typed, not picked. Case is ignored in the match, so "petit hugo" gives
             // id 12.
             d.cmbListeEleve->setEditText(QStringLiteral("petit hugo"));
             d.cmbModule->setCurrentIndex(1);
         },
         "", 1, 12, 0},
        {"a staff member not chosen",
         [](TFrmChangementMouvement &d) {
             // No module is picked: the staff radio sets it to 2, which is why the warning is
             // about the missing member and not about the module.
             d.rbAutreEleve->click();
             d.rbPersonnel->click();
         },
         "Vous n'avez pas sélectionné de membre du personnel", 2, 0, 0},
        {"a staff member after a pupil",
         [](TFrmChangementMouvement &d) {
             // A pupil (index 1, Hugo) and the fee module are chosen first, then the staff radio
             // must undo both: pupil 0, module 2, and index 0 of the sorted staff list, id 8.
             d.rbAutreEleve->click();
             d.rbEleve->click();
             d.cmbListeEleve->setCurrentIndex(1);
             d.cmbModule->setCurrentIndex(1);
             d.rbPersonnel->click();
             d.cmbPersonnel->setCurrentIndex(0);
         },
         "", 2, 0, 8},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        TFrmChangementMouvement dlg;
        dlg.SetPersonnes(ElevesDialogue(), PersonnelDialogue());
        const bool accepte = QString::fromUtf8(c.avertissement).isEmpty();
        // One answer is scripted when a warning is expected and none otherwise, matching the
        // number of boxes checked below.
        ScriptedMessageResponder boxes(accepte ? std::initializer_list<MessageAnswer>{}
                                               : std::initializer_list<MessageAnswer>{MessageAnswer::Ok});
        bool resteOuvert = false;
        // The handler stands in for the user while ShowModal runs. The visibility has to be read
        // between the two clicks: after "Valider" it tells whether the choice was refused, and a
        // refused dialog must then be closed by PNGButton1 to end the call.
        ScopedModalHandler handler([&](QDialog &d) {
            auto &f = static_cast<TFrmChangementMouvement &>(d);
            c.choisit(f);
            f.bntValider->click();
            resteOuvert = f.isVisible();
            if (resteOuvert)
                f.PNGButton1->click();
            return f.result();
        });
        const int r = ShowModal(dlg);
        EXPECT_EQ(r, accepte ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(resteOuvert, !accepte);
        ASSERT_EQ(boxes.Shown().size(), accepte ? 0 : 1);
        if (!accepte)
            EXPECT_EQ(boxes.Shown().front().text, QString::fromUtf8(c.avertissement));
        // The choices are read after the dialog has closed, so the getters must still answer then,
        // including after a cancel.
        EXPECT_EQ(dlg.Module(), c.module);
        EXPECT_EQ(dlg.EleveId(), c.eleve);
        EXPECT_EQ(dlg.PersonnelId(), c.personnel);
    }
}

// The staff radio clears and locks the pupil list and the module; the pupil
// radio gives them back.
TEST(ChangementMouvement, PersonRadiosSwitchTheLists)
{
    TFrmChangementMouvement dlg;
    dlg.SetPersonnes(ElevesDialogue(), PersonnelDialogue());
    dlg.show();
    dlg.rbAutreEleve->click();
    EXPECT_TRUE(dlg.pnlPersonne->isVisible());
    // With "another person" just chosen, both lists stay locked until one of the two radios says
    // which applies.
    EXPECT_FALSE(dlg.cmbListeEleve->isEnabled());
    EXPECT_FALSE(dlg.cmbPersonnel->isEnabled());
    dlg.rbEleve->click();
    // A pupil is selected first so that the clearing by the staff radio can be seen.
    dlg.cmbListeEleve->setCurrentIndex(0);
    dlg.rbPersonnel->click();
    EXPECT_TRUE(dlg.cmbListeEleve->currentText().isEmpty());
    EXPECT_FALSE(dlg.cmbListeEleve->isEnabled());
    // Index 2 is the meal module, forced and locked for a staff member.
    EXPECT_EQ(dlg.cmbModule->currentIndex(), 2);
    EXPECT_FALSE(dlg.cmbModule->isEnabled());
    dlg.cmbPersonnel->setCurrentIndex(1);
    // The way back is symmetrical: the staff list is emptied and the module can be chosen again.
    dlg.rbEleve->click();
    EXPECT_TRUE(dlg.cmbPersonnel->currentText().isEmpty());
    EXPECT_TRUE(dlg.cmbModule->isEnabled());
    dlg.rbMemeEleve->click();
    EXPECT_FALSE(dlg.pnlPersonne->isVisible());
}

namespace {

// The displayed year, Y in the comments below. The re-assignment test also uses the year before,
// 2023.
constexpr int kAnneeAv = 2024;

// The meal and childcare payment tables as the window test declares them,
// under the same name: the first registration of a name wins.
void AvRegisterAutresModules()
{
    SchemaModule m;
    m.name = QStringLiteral("tests-virement-modules");
    // Both tables share one layout and differ in their key, named after the table, for example
    // REPAS_PAIEMENT_ID.
    for (const char *table : {"REPAS_PAIEMENT", "GARDERIE_PAIEMENT"}) {
        const QString t = QString::fromLatin1(table);
        m.tables.push_back({t,
                            {Int(t + QStringLiteral("_ID"), true), Int(QStringLiteral("EXTRAIT_ID")),
                             Int(QStringLiteral("ANNEE_SCOLAIRE")), Int(QStringLiteral("ELEVE_ID")),
                             Int(QStringLiteral("PERSONNEL_ID"))},
                            {t + QStringLiteral("_ID")},
                            {}});
    }
    Schema::Register(std::move(m));
}

using TAvParams = std::initializer_list<std::pair<const char *, int>>;

// Runs one writing statement with named integer parameters. Text values are not supported; the
// statements here write numbers alone, amounts being literals in the SQL.
void AvExec(const QString &sql, TAvParams params)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    for (const auto &[nom, valeur] : params)
        q.ParamByName(QLatin1String(nom)).SetAsInteger(valeur);
    q.ExecSQL();
}

// The rows a query gives, fields joined by "/", rows by ",".
QString AvLignes(const QString &sql, TAvParams params = {})
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    for (const auto &[nom, valeur] : params)
        q.ParamByName(QLatin1String(nom)).SetAsInteger(valeur);
    q.Open();
    QStringList lignes;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList champs;
        // A null is written "-" to tell it apart from 0 and from an empty text. Rows (5, null) and
        // (6, 3) give "5/-,6/3"; a query without rows gives an empty string.
        for (int i = 0; i < q.FieldCount(); ++i)
            champs << (q.Fields(i).IsNull() ? QStringLiteral("-") : q.Fields(i).AsString());
        lignes << champs.join(u'/');
    }
    return lignes.join(u',');
}

// Meal payments of the year in REPAS_PAIEMENT, as far as these tests read
// them; a fault can be injected once the row is written.
class AvRepasFactice : public IPaiementsModule
{
public:
    // Makes ReserveExtrait throw after its insert, so a caller that did not roll back would leave
    // a row behind.
    bool Panne = false;

    bool Actif() const override { return true; }
    // Looks for the line's payment in the year of the given school only: a booking of the same
    // line in another year is not found. The default result, with Id 0, means not booked.
    TPaiementLie TrouveParExtrait(TEcole &ecole, int extraitId) override
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("select REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID from REPAS_PAIEMENT "
                                   "where EXTRAIT_ID=:iExtrait and ANNEE_SCOLAIRE=:iAnnee"));
        q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(extraitId);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ecole.AnneeScolaire);
        q.Open();
        if (q.Eof())
            return {};
        return {.Id = q.Fields(0).AsInteger(),
                .EleveId = q.Fields(1).AsInteger(),
                .PersonnelId = q.Fields(2).AsInteger()};
    }
    // Returns false without writing when the line is already booked in this year or the person is
    // unknown to the school. The flag decides whether personId is looked up among the staff or the
    // pupils, and which column receives it.
    bool ReserveExtrait(TEcole &ecole, int personId, const TExtrait &line, unsigned flags) override
    {
        const bool personnel = (flags & kReservationPersonnel) != 0;
        if (TrouveParExtrait(ecole, line.Id).Id != 0 ||
            (personnel ? !ecole.GetPersonnels()->GetById(personId) : !ecole.GetEleveById(personId)))
            return false;
        AvExec(
            QStringLiteral("insert into REPAS_PAIEMENT (REPAS_PAIEMENT_ID, EXTRAIT_ID, ANNEE_SCOLAIRE, %1) "
                           "values (:iId, :iExtrait, :iAnnee, :iPersonne)")
                .arg(personnel ? QStringLiteral("PERSONNEL_ID") : QStringLiteral("ELEVE_ID")),
            {{"iId", 700000 + line.Id},
             {"iExtrait", line.Id},
             {"iAnnee", ecole.AnneeScolaire},
             {"iPersonne", personId}});
        // The row exists at this point: the exception tests the undoing of a write, not a refusal
        // beforehand.
        if (Panne)
            throw std::runtime_error("panne du module repas");
        return true;
    }
    // From here on the interface gets neutral answers: no transfer, no linked payment, no balance
    // and no list.
    int AjouteTransfertEntrant(TEcole &, int, bool, Currency, int, int, const QString &) override
    {
        return 0;
    }
    void SupprimePaiement(TEcole &, int) override {}
    TPaiementLie PaiementLie(TEcole &, int, TModulePaiement, int) override { return {}; }
    Currency Reste(TEcole &, int) override { return {}; }
    TDistributor *Paiements(TEcole &) override { return nullptr; }
    void Oublie(TEcole &) override {}
};

// The constructor stores a small school with one fee and installs the fake meal module and the
// window's commands. A test then adds its bank lines with Ligne() and PaiementFrais(), and calls
// Ouvre() last, so that the history is built with them in the database.
class AttributionManuelle : public ::testing::Test
{
protected:
    AttributionManuelle()
    {
        // All three registrations come before the data module is created, so the meal and
        // childcare tables are declared before any row is written.
        RegisterDemoSchema();
        RegisterFeesSchema();
        AvRegisterAutresModules();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnneeAv});
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
        // Archived staff and the direct purchase member are left out, so that the ids kept are
        // ordinary members. Nothing here guarantees how many remain; the tests that use the list
        // check its size first.
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId)
                personnel << id;
        {
            // This temporary school only writes the fee and the pupil's row. It is gone at the end
            // of the block, and the main window uses its own.
            TEcole ecole(QStringLiteral("0"), kAnneeAv, QString(), false, TDateTime(), std::nullopt, false);
            auto *f = new TFrais;
            f->LIBELLE = QStringLiteral("Voyage");
            f->TYPE_FRAIS = kFraisSimple;
            f->MONTANT = Currency::FromDouble(100);
            f->ANNEE_SCOLAIRE = kAnneeAv;
            f->DATE_FRAIS = TDateTime::EncodeDate(2024, 9, 15);
            ecole.GetAllFrais()->Add(f);
            // Saved before the Id is read, because the pupil's row and the structured reference of
            // a test both refer to it.
            EXPECT_TRUE(ecole.GetAllFrais()->Save());
            fraisId = f->Id;
            auto *r = new TFraisEleve2;
            // Only pupil `a` has the fee; `b` is used for meal bookings.
            r->ELEVE_ID = a;
            r->FRAIS_ID = fraisId;
            ecole.GetFraisEleves()->Add(r);
            EXPECT_TRUE(ecole.GetFraisEleves()->Save());
        }
        // The installed module is handed over with std::move. The bare pointer is kept just so
        // that a test can set Panne, and must not be used after the destructor has replaced the
        // module.
        auto repasModule = std::make_unique<AvRepasFactice>();
        repas = repasModule.get();
        InstallePaiementsModule(TModulePaiement::Repas, std::move(repasModule));
        InstallVirementCommands();
        InstallAttributionVirement();
        // Ouvre() and the tests change the parameters afterwards; the destructor restores this
        // copy.
        savedParams = GlobalParams;
    }
    ~AttributionManuelle() override
    {
        // The window is destroyed while the hooks, the meal module and the database it may call
        // are still there.
        main.reset();
        for (const char *n :
             {"btnGestionBancaireFrais", "btnGestionBancaireRepas", "btnGestionBancaireGarderie"})
            UnregisterModuleCommand(QLatin1String(n));
        // The three hooks belong to the class, not to a window, so they would stay set for later
        // tests if they were not emptied.
        TFrmVirement::SetAttribution({});
        TFrmVirement::SetReattribution({});
        TFrmVirement::SetRecherchePayeur({});
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
        GlobalParams = savedParams;
        CurrentUser = TUser();
    }

    // Opens the session, docks the bank window and turns to its page 1. Returns null when the
    // command is missing or another form is docked, so callers must check it.
    TFrmVirement *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1300, 800));
        // Set once the session is open and before the command is triggered, so that the bank
        // window is created with this year, this account and these rights. VIR_COMPTE is the same
        // account that Ligne() writes as the receiving one.
        GlobalParams.ANNEE = kAnneeAv;
        GlobalParams.TYPE_BANK = 5;
        GlobalParams.VIR_COMPTE = QStringLiteral("BE00 1111 2222 3333");
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        CurrentUser.CompteRepasUtilisateur = true;
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnGestionBancaireFrais"));
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        commande->trigger();
        QCoreApplication::processEvents();
        auto *f = qobject_cast<TFrmVirement *>(main->DockedForm());
        if (f)
            f->pcPrincipal->setCurrentIndex(1);
        return f;
    }

    // A stored line of `annee`, dated in October 2024.
    static int Ligne(int annee, int jour, const QString &payeur, const QString &communication = {},
                     const QString &compte = QStringLiteral("BE00 7777 8888 9999"))
    {
        // Each call uses its own list for the given year, which may differ from the displayed one.
        // The Id is read after Save() and before the list ends.
        TExtraits lignes(annee);
        auto *l = new TExtrait;
        l->DONNEUR_ORDRE = payeur;
        l->DATE_VIREMENT = TDateTime::EncodeDate(2024, 10, jour);
        l->MONTANT = Currency::FromDouble(10);
        l->COMMUNICATION = communication;
        // Lines share one payer account unless a test gives another; the payer search depends on
        // this.
        l->NUM_CPT_DONNEUR = compte;
        l->NUM_COMPTE = QStringLiteral("BE00 1111 2222 3333");
        lignes.Add(l);
        EXPECT_TRUE(lignes.Save());
        return l->Id;
    }
    // Writes a payment directly, without the booking code. The payment that carries the line has
    // parent 0; a refund or a share is a second row with extrait 0 and the first one's id as
    // parent. The amount of 10 equals that of Ligne().
    static void PaiementFrais(int id, int eleve, int extrait, int annee, int parent = 0, int type = 1,
                              int rembourse = 0)
    {
        AvExec(QStringLiteral(
                   "insert into FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
                   "FRAIS_ID, EXTRAIT_ID, ANNEE_SCOLAIRE, PARENT_PAIEMENT_ID, FLG_REMBOURSEMENT) "
                   "values (:iId, :iEleve, 10, :iType, 0, :iExtrait, :iAnnee, :iParent, :iRembourse)"),
               {{"iId", id},
                {"iEleve", eleve},
                {"iType", type},
                {"iExtrait", extrait},
                {"iAnnee", annee},
                {"iParent", parent},
                {"iRembourse", rembourse}});
    }
    // Finds a root by the group number in column 8 and not by its caption, and expands it. Null
    // means the history has no such group, which one test expects.
    static QTreeWidgetItem *Racine(QTreeWidget *t, int groupe)
    {
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->text(8).toInt() == groupe) {
                t->topLevelItem(i)->setExpanded(true);
                return t->topLevelItem(i);
            }
        return nullptr;
    }
    // The row of a line is found by selecting the children in turn and asking the window which
    // line is current. The row found is therefore left selected, and the buttons act on it; this
    // makes the call a needed step and not just a check. Without a match it returns null with the
    // last child selected.
    static QTreeWidgetItem *Rangee(QTreeWidget *t, int groupe, int extraitId, TFrmVirement &f)
    {
        QTreeWidgetItem *racine = Racine(t, groupe);
        for (int i = 0; racine && i < racine->childCount(); ++i) {
            t->setCurrentItem(racine->child(i));
            if (f.SelectedLine() && f.SelectedLine()->Id == extraitId)
                return racine->child(i);
        }
        return nullptr;
    }
    // Needs an open main window. An unknown id gives an empty text.
    QString NomEleve(int id) const
    {
        TEleve *e = main->Ecole()->GetEleveById(id);
        return e ? e->GetNomPrenom() : QString();
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    std::unique_ptr<TFrmMain> main;
    // Not owned: it points into the module handed to InstallePaiementsModule.
    AvRepasFactice *repas = nullptr;
    int a = 0;
    int b = 0;
    QList<int> personnel;
    int fraisId = 0;
};

QStringList AvEntrees(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Three unknown lines assigned one after the other: a fee of a pupil, a
// pupil's meal account, a staff member's meal account. A line booked already
// takes nothing more, whatever module is chosen.
TEST_F(AttributionManuelle, AssignsFeeMealAndStaffAndWalksTheRows)
{
    // Member 0 receives a real booking; member 1 is used for the attempt on a line already booked,
    // which must leave no trace.
    ASSERT_GE(personnel.size(), 2);
    // The structured reference is built from the fee and the pupil, which is how the dialog can
    // show a recipient and an object for this line. The two other lines carry free text.
    const int l1 =
        Ligne(kAnneeAv, 15, QStringLiteral("Dupont Marie"), GetCommunicationStructuree(fraisId, a));
    const int l2 = Ligne(kAnneeAv, 16, QStringLiteral("Payeur Repas"), QStringLiteral("cantine octobre"));
    const int l3 = Ligne(kAnneeAv, 17, QStringLiteral("Payeur Personnel"), QStringLiteral("repas"));
    TFrmVirement *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ScriptedMessageResponder boxes;
    QTreeWidget *t = f->tvHistorique;
    // Selects the first line: the dialog opens on the current row and walks on from there.
    ASSERT_NE(Rangee(t, kGroupeInconnus, l1, *f), nullptr);
    EXPECT_EQ(f->NbInconnus(), 3);

    // Proves that the handler ran. Without it, a dialog that never opened would skip all the
    // checks inside unnoticed.
    bool vu = false;
    ScopedModalHandler handler([&](QDialog &dlg) {
        auto &d = static_cast<TFrmAttributionVirement &>(dlg);
        vu = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Gestion bancaire"));
        EXPECT_EQ(d.lblTitre->text(), QStringLiteral("Attribution manuelle des paiements aux élèves"));
        EXPECT_EQ(d.lblDonneur->text(), QStringLiteral("Dupont Marie"));
        EXPECT_EQ(d.lblMontant->text(), QStringLiteral("10 €"));
        EXPECT_EQ(d.lblDate->text(), QStringLiteral("15/10/2024"));
        TEleve *ea = main->Ecole()->GetEleveById(a);
        // The decoded recipient is filled in at once, even though its label stays hidden until the
        // details are unfolded.
        EXPECT_EQ(d.lblDestinataire->text(),
                  ea->GetNomPrenom() + QStringLiteral(" (") + ea->Classe->GetLibelle() + QLatin1Char(')'));
        EXPECT_EQ(d.lblObjet->text(), QStringLiteral("Voyage"));
        EXPECT_EQ(AvEntrees(d.cmbModule),
                  QStringList({QStringLiteral("Frais scolaire"), QStringLiteral("Repas")}));
        EXPECT_EQ(d.cmbModule->currentIndex(), 0);
        EXPECT_TRUE(d.cmbFrais->isVisible());
        EXPECT_FALSE(d.rbPersonnel->isVisible());
        EXPECT_FALSE(d.lblPersonnel->isVisible());
        // Folded, the panel is 117 high; btnDetail unfolds it to 173, and a second click further
        // down folds it again.
        EXPECT_EQ(d.pnlDecodage->height(), 117);
        EXPECT_FALSE(d.lblDestinataire->isVisible());
        d.btnDetail->click();
        EXPECT_EQ(d.pnlDecodage->height(), 173);
        EXPECT_TRUE(d.lblObjet->isVisible());

        // 1. The pupil's fee.
        d.cmbListeEleve->setCurrentIndex(d.cmbListeEleve->findData(a));
        EXPECT_EQ(d.lblClasse->text(), ea->Classe->GetLibelle());
        EXPECT_EQ(AvEntrees(d.cmbFrais), QStringList({QString(), QStringLiteral("Voyage")}));
        // The fee is already chosen although the test only picked the pupil. The list itself
        // starts with a blank entry, so index 0 is no fee.
        EXPECT_EQ(d.FraisId(), fraisId);
#ifdef QUIO_SCREENSHOT_DIR
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        d.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/attribution_manuelle.png"));
#endif
        d.btnDetail->click();
        EXPECT_EQ(d.pnlDecodage->height(), 117);
        // A successful assignment moves on to the next row, and the dialog's line and the window's
        // selection must move together.
        d.btnAttribuer->click();
        EXPECT_EQ(f->SelectedLine()->Id, l2);
        EXPECT_EQ(d.Line()->Id, l2);
        EXPECT_TRUE(d.lblValide->isHidden());

        // Back on it: booked, locked; a meal for a staff member books nothing more.
        d.btnPrecedent->click();
        EXPECT_EQ(d.Line()->Id, l1);
        EXPECT_FALSE(d.lblValide->isHidden());
        EXPECT_FALSE(d.cmbListeEleve->isEnabled());
        d.btnPrecedent->click(); // the first row of its group: stays
        EXPECT_EQ(d.Line()->Id, l1);
        // The module can still be changed on a booked line, so the attempt is made in another
        // module than the one that holds the payment. The dialog just goes on to l2; the table
        // contents checked at the end show that nothing was written.
        d.cmbModule->setCurrentIndex(1);
        d.rbPersonnel->click();
        d.cmbListePersonnel->setCurrentIndex(d.cmbListePersonnel->findData(personnel.at(1)));
        d.btnAttribuer->click();
        EXPECT_EQ(d.Line()->Id, l2);

        // 2. A pupil's meal account.
        EXPECT_TRUE(d.rbPersonnel->isVisible());
        EXPECT_FALSE(d.cmbFrais->isVisible());
        d.rbEleve->click();
        // Typed in full, in another case, the name chooses the pupil.
        d.cmbListeEleve->setEditText(d.cmbListeEleve->itemText(d.cmbListeEleve->findData(b)).toUpper());
        EXPECT_EQ(d.EleveId(), b);
        EXPECT_EQ(d.lblClasse->text(), main->Ecole()->GetEleveById(b)->Classe->GetLibelle());
        d.btnAttribuer->click();
        EXPECT_EQ(d.Line()->Id, l3);

        // 3. A staff member's meal account; then the next root, no line.
        d.rbPersonnel->click();
        EXPECT_FALSE(d.cmbListeEleve->isEnabled());
        d.cmbListePersonnel->setCurrentIndex(d.cmbListePersonnel->findData(personnel.at(0)));
        d.btnAttribuer->click();
        // l3 was the last row of its group, so there is no further line: Line() becomes null and
        // nothing more can be assigned.
        EXPECT_EQ(d.Line(), nullptr);
        EXPECT_FALSE(d.btnAttribuer->isEnabled());
        d.btnFermer->click();
        return d.result();
    });
    // The click returns once the handler has closed the dialog, so all three bookings are done
    // when the checks below run.
    f->btnAttribuer->click();
    ASSERT_TRUE(vu);
    EXPECT_TRUE(boxes.Shown().isEmpty());

    // A single fee payment carries a line, so the repeated attempt on l1 added none. The row reads
    // pupil/fee/year.
    EXPECT_EQ(AvLignes(QStringLiteral("select ELEVE_ID, FRAIS_ID, ANNEE_SCOLAIRE from FRAIS_PAIEMENT where "
                                      "EXTRAIT_ID>0 order by EXTRAIT_ID")),
              QStringLiteral("%1/%2/%3").arg(a).arg(fraisId).arg(kAnneeAv));
    // The pupil's row has no staff member and the member's row no pupil. Member 1 does not appear,
    // since the attempt on the booked line wrote nothing.
    EXPECT_EQ(
        AvLignes(QStringLiteral("select EXTRAIT_ID, ELEVE_ID, PERSONNEL_ID from REPAS_PAIEMENT order by "
                                "EXTRAIT_ID")),
        QStringLiteral("%1/%2/-,%3/-/%4").arg(l2).arg(b).arg(l3).arg(personnel.at(0)));

    QTreeWidgetItem *inconnus = Racine(t, kGroupeInconnus);
    // Booked rows keep their place under the unknown root while the window stays open; only their
    // columns and the counters change.
    ASSERT_EQ(inconnus->childCount(), 3);
    const TPersonnel *membre = main->Ecole()->GetPersonnels()->GetById(personnel.at(0));
    const struct
    {
        QString nom, module, eleve, membre;
    } attendu[] = {
        {NomEleve(a), QStringLiteral("Frais scolaire"), QString::number(a), QString()},
        {NomEleve(b), QStringLiteral("Repas"), QString::number(b), QString()},
        {membre->Nom + QLatin1Char(' ') + membre->Prenom, QStringLiteral("Repas"), QString(),
         QString::number(personnel.at(0))},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::to_string(i));
        const QTreeWidgetItem *r = inconnus->child(i);
        // Column 5 holds the person's name, 7 the module, 9 the pupil's id and 10 the staff
        // member's id; the id that does not apply stays empty.
        EXPECT_EQ(r->text(5), attendu[i].nom);
        EXPECT_EQ(r->text(7), attendu[i].module);
        EXPECT_EQ(r->text(9), attendu[i].eleve);
        EXPECT_EQ(r->text(10), attendu[i].membre);
    }
    EXPECT_EQ(f->NbComptabilises(), 3);
    // The counter follows the bookings and not the number of rows, since three rows are still
    // under this root.
    EXPECT_EQ(f->NbInconnus(), 0);

    // A booked row does not open the dialog again.
    t->setCurrentItem(inconnus->child(0));
    // The handler is still installed, so a dialog opened by mistake would set this back to true.
    vu = false;
    f->btnAttribuer->click();
    EXPECT_FALSE(vu);
}

// A booking that fails, or that the user may not make, writes nothing and
// leaves the row and the summary as they were.
TEST_F(AttributionManuelle, AFailedOrRefusedAssignmentLeavesAllAsBefore)
{
    const int l = Ligne(kAnneeAv, 16, QStringLiteral("Payeur Repas"), QStringLiteral("cantine"));
    // A second unknown line that is never touched: the counter must read 2 after both rounds.
    Ligne(kAnneeAv, 18, QStringLiteral("Autre"));
    TFrmVirement *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // The two cases stop at different moments: the fault comes after the meal row has been
    // inserted, the missing right without any fault injected.
    const struct
    {
        const char *nom;
        bool panne, finance;
        const char *message;
    } cas[] = {
        {"fault", true, true, "panne du module repas"},
        {"no finance right", false, false, "Vous n'êtes pas autorisé à faire cette action."},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Both settings outlive a round, so each case sets them again.
        repas->Panne = c.panne;
        CurrentUser.DroitFinance = c.finance;
        // The row is selected anew in each round, as the assignment starts from the current row.
        QTreeWidgetItem *rangee = Rangee(f->tvHistorique, kGroupeInconnus, l, *f);
        ASSERT_NE(rangee, nullptr);
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        ScopedModalHandler handler([&](QDialog &dlg) {
            auto &d = static_cast<TFrmAttributionVirement &>(dlg);
            d.cmbModule->setCurrentIndex(1);
            d.cmbListeEleve->setCurrentIndex(d.cmbListeEleve->findData(b));
            d.btnAttribuer->click();
            d.btnFermer->click();
            return d.result();
        });
        f->Attribue(true);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(c.message));
        // In the fault case the fake module had already inserted its row, so a count of 0 means
        // that the write was rolled back.
        EXPECT_EQ(AvLignes(QStringLiteral("select count(*) from REPAS_PAIEMENT")), QStringLiteral("0"));
        EXPECT_TRUE(rangee->text(5).isEmpty());
        EXPECT_TRUE(rangee->text(7).isEmpty());
        EXPECT_EQ(f->NbInconnus(), 2);
        // The state held by the school object must not change either: 0 shows the line was not
        // marked as booked.
        EXPECT_EQ(main->Ecole()->GetTypeExtrait(l), 0);
    }
}

// Re-assignment of lines booked in the previous year, the dialog answered by
// the test: refusals leave everything, a fault rolls back, then the line
// moves and is booked in the displayed year.
TEST_F(AttributionManuelle, ReassignsAPreviousYearLine)
{
    ASSERT_FALSE(personnel.isEmpty());
    // With Y = 2024 this is 2023. The former payments are all stored in that year.
    const int avant = kAnneeAv - 1;
    // Lines of Y whose payments lie in Y - 1 (the October root).
    const int rembourse = Ligne(kAnneeAv, 3, QStringLiteral("Remboursé"));
    // The first payment carries the line; the second is its refund, linked by the parent id 800002
    // and marked by type 3 and the refund flag.
    PaiementFrais(800002, a, rembourse, avant);
    PaiementFrais(800003, a, 0, avant, 800002, 3, 1);
    const int ventile = Ligne(kAnneeAv, 4, QStringLiteral("Ventilé"));
    // The same shape without the refund flag, both of type 1: the line's amount was spread over
    // several payments.
    PaiementFrais(800004, a, ventile, avant);
    PaiementFrais(800005, a, 0, avant, 800004, 1);
    const int membre = Ligne(kAnneeAv, 5, QStringLiteral("Membre"));
    // A former meal booking for a staff member, so this line has no pupil to give it back to.
    AvExec(QStringLiteral("insert into REPAS_PAIEMENT (REPAS_PAIEMENT_ID, EXTRAIT_ID, ANNEE_SCOLAIRE, "
                          "PERSONNEL_ID) values (1, :iExtrait, :iAnnee, :iPersonnel)"),
           {{"iExtrait", membre}, {"iAnnee", avant}, {"iPersonnel", personnel.at(0)}});
    Ligne(kAnneeAv, 30, QStringLiteral("Fin du mois"));
    // Two lines of Y - 1 inside Y's dates: the previous-year root.
    const int precedente = Ligne(avant, 10, QStringLiteral("Année précédente"));
    PaiementFrais(800001, a, precedente, avant);
    // The previous-year root needs two lines. With `precedente` alone it would not appear, and the
    // row could not be selected.
    Ligne(avant, 11, QStringLiteral("Autre de l'année précédente"));

    // Joins the fee payments, the number of meal rows and the year of each bank line into one
    // text, so a single comparison detects a change in the rows or columns it reads.
    const auto etat = [&]() -> QString {
        return AvLignes(QStringLiteral("select FRAIS_PAIEMENT_ID, ELEVE_ID, EXTRAIT_ID, ANNEE_SCOLAIRE from "
                                       "FRAIS_PAIEMENT order by FRAIS_PAIEMENT_ID")) +
               u'|' + AvLignes(QStringLiteral("select count(*) from REPAS_PAIEMENT")) + u'|' +
               AvLignes(
                   QStringLiteral("select EXTRAIT_ID, ANNEE_SCOLAIRE from EXTRAITS order by EXTRAIT_ID"));
    };
    // Taken after all the rows are stored and before the window opens; each refused case must give
    // the same text again.
    const QString depart = etat();
    TFrmVirement *f = Ouvre();
    ASSERT_NE(f, nullptr);

    // `groupe` is the root holding the line, 10 for October; `module` is the index chosen in the
    // dialog, 1 for fees and 2 for meals.
    const struct
    {
        const char *nom;
        int groupe, extrait, module;
        bool panne;
        const char *message; // an error box when `panne`
    } cas[] = {
        {"refunded", 10, rembourse, 1, false,
         "Ce mouvement a été remboursé : il ne peut pas être réattribué."},
        {"distributed", 10, ventile, 1, false,
         "Ce mouvement a été ventilé sur plusieurs frais : il ne peut pas être réattribué."},
        {"a staff member as the same pupil", 10, membre, 2, false,
         "Cet élève n'existe pas dans l'année en cours"},
        {"fault in the booking", kGroupeAnneePrecedente, precedente, 2, true, "panne du module repas"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        repas->Panne = c.panne;
        ASSERT_NE(Rangee(f->tvHistorique, c.groupe, c.extrait, *f), nullptr);
        // The state depends on the payment's year: the lines under the October root belong to Y,
        // yet count as earlier because they were paid in Y - 1.
        EXPECT_EQ(f->SelectedState(), TEtatMouvement::AnneeAnterieure);
        EXPECT_TRUE(f->btnReattribuer->isEnabled());
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        ScopedModalHandler handler([&](QDialog &dlg) {
            auto &d = static_cast<TFrmChangementMouvement &>(dlg);
            // The person is left at "same pupil". The staff member's line has none, so that case
            // is refused whatever the module.
            d.cmbModule->setCurrentIndex(c.module);
            d.bntValider->click();
            return d.result();
        });
        f->btnReattribuer->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(c.message));
        // In the fault case the meal row was inserted before the exception. The unchanged text
        // therefore means that this row, the former payment and the line's year are all back as
        // before.
        EXPECT_EQ(etat(), depart);
    }

    // The same pupil's fee account in Y: the former payment goes, the line
    // comes into Y, booked.
    repas->Panne = false;
    // The same line as in the fault case, which must still be found under its root and still be
    // bookable.
    ASSERT_NE(Rangee(f->tvHistorique, kGroupeAnneePrecedente, precedente, *f), nullptr);
    EXPECT_EQ(f->SelectedEleveId(), a);
    EXPECT_EQ(f->SelectedItem()->text(7), QStringLiteral("Frais scolaire"));
    ScriptedMessageResponder boxes;
    ScopedModalHandler handler([&](QDialog &dlg) {
        auto &d = static_cast<TFrmChangementMouvement &>(dlg);
        d.cmbModule->setCurrentIndex(1);
        d.bntValider->click();
        return d.result();
    });
    f->btnReattribuer->click();
    EXPECT_TRUE(boxes.Shown().isEmpty());
    // The new payment belongs to the same pupil, in the displayed year and with fee 0, so it is
    // tied to no particular fee.
    EXPECT_EQ(AvLignes(QStringLiteral("select ELEVE_ID, ANNEE_SCOLAIRE, FRAIS_ID from FRAIS_PAIEMENT where "
                                      "EXTRAIT_ID=:iExtrait"),
                       {{"iExtrait", precedente}}),
              QStringLiteral("%1/%2/0").arg(a).arg(kAnneeAv));
    // The former payment is deleted, not moved to the new year.
    EXPECT_EQ(AvLignes(QStringLiteral("select count(*) from FRAIS_PAIEMENT where FRAIS_PAIEMENT_ID=800001")),
              QStringLiteral("0"));
    // The bank line itself changes year, in the same operation as its payment.
    EXPECT_EQ(AvLignes(QStringLiteral("select ANNEE_SCOLAIRE from EXTRAITS where EXTRAIT_ID=:iExtrait"),
                       {{"iExtrait", precedente}}),
              QString::number(kAnneeAv));
    // The history was rebuilt: one previous-year line is left, so no root.
    EXPECT_EQ(Racine(f->tvHistorique, kGroupeAnneePrecedente), nullptr);
}

// An unknown line's payer account: how many lines came from it and whose fee
// and meal payments they paid.
TEST_F(AttributionManuelle, SelectingAnUnknownLineSearchesItsPayer)
{
    // This line and the next use the default payer account, so the search finds two lines, one of
    // them paid for pupil `a`.
    const int inconnue = Ligne(kAnneeAv, 15, QStringLiteral("Payeur"));
    const int payee = Ligne(kAnneeAv, 2, QStringLiteral("Payeur"));
    PaiementFrais(800010, a, payee, kAnneeAv);
    // Another account: this line must not raise the count to 3.
    Ligne(kAnneeAv, 3, QStringLiteral("Autre"), {}, QStringLiteral("BE00 0000 0000 0001"));
    TFrmVirement *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ScriptedMessageResponder boxes;
    // Selecting the row is enough to start the search; no button is pressed.
    ASSERT_NE(Rangee(f->tvHistorique, kGroupeInconnus, inconnue, *f), nullptr);
    // The name is read from the table as "NOM/PRENOM" and the separator replaced by a space, to
    // match the text displayed.
    const QString nom =
        AvLignes(QStringLiteral("select NOM, PRENOM from ELEVES where ELEVE_ID=:iEleve"), {{"iEleve", a}})
            .replace(u'/', u' ');
    // The empty entries are the blank lines of the report, and the last one makes the text end
    // with a line break. Meals give the "Aucun élève" sentence, because the test stores no meal
    // payment.
    EXPECT_EQ(f->mmRecherche->toPlainText(),
              QStringList({QStringLiteral("2 mouvement(s) bancaire(s) trouvé(s)"), QString(),
                           QStringLiteral("1 élève(s) trouvé(s) dans les frais scolaire :"), QString(), nom,
                           QString(), QStringLiteral("Aucun élève correspondant dans les repas"), QString()})
                  .join(u'\n'));
    EXPECT_FALSE(f->mmRecherche->isHidden());
}

// The module's own controls: the fee for fees, the staff member for meals;
// a user limited to his account keeps the window's module.
TEST_F(AttributionManuelle, SetupShowsTheModulesControls)
{
    // Opened for its session and school; the dialogs below are created directly and need no bank
    // line.
    ASSERT_NE(Ouvre(), nullptr);
    for (const bool limite : {false, true})
        for (const int module : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(module) + (limite ? " limited" : ""));
            // Set for each dialog before Setup(), and after Ouvre(). Childcare is switched on so
            // that the list has its three entries.
            GlobalParams.FLG_LIMITA = limite;
            GlobalParams.PRJ_GARDERI = true;
            TFrmAttributionVirement d;
            d.Setup(main->Ecole(), module);
            d.show();
            EXPECT_EQ(d.cmbModule->count(), 3);
            // Setup() takes modules from 1 and the list counts from 0, so module 2, the meals, is
            // index 1.
            EXPECT_EQ(d.cmbModule->currentIndex(), module - 1);
            // A limited user sees the same list but cannot leave the module the window was opened
            // for.
            EXPECT_EQ(d.cmbModule->isEnabled(), !limite);
            EXPECT_EQ(d.cmbFrais->isVisible(), module == 1);
            EXPECT_EQ(d.lblFrais->isVisible(), module == 1);
            EXPECT_EQ(d.rbPersonnel->isVisible(), module == 2);
            EXPECT_EQ(d.cmbListePersonnel->isVisible(), module == 2);
            // This label stays hidden for every module, even for meals, where the staff radio and
            // list are shown.
            EXPECT_FALSE(d.lblPersonnel->isVisible());
            EXPECT_GT(d.cmbListeEleve->count(), 0);
        }
}

} // namespace
