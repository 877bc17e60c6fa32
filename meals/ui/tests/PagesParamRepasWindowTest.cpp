// The list pages of the meal settings (services, meal holidays, restaurants,
// kiosk machines) driven by the toolbar's messages, and the product groups
// window docked from the meals tab: French messages, nothing written on a
// refusal.

#include "core/Droits.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "core/ui/InputControls.h"
#include "kiosks/Class_RepasMachine.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/KiosksSchema.h"
#include "meals/Class_RepasServices.h"
#include "meals/ListesParamRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_GroupeRepas.h"
#include "meals/ui/PagesParamRepas.h"
#include "model/school/Class_Conge.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Drives the meal settings pages and the product groups window as a user would: a test sends
// toolbar messages or calls a button's handler, then compares the widgets, the boxes shown and the
// rows in the database. This struct registers the kiosks schema, and the fixture inherits it ahead
// of the database fixture because C++ builds bases in the order they are listed. Message boxes are
// answered from a script given in order, so a test's steps and its list of answers have to be
// changed together. The session's parameters, the current user and the registered command are
// global, so the fixture's constructor and destructor put them back between tests.
struct PagesParamRepasSchemas
{
    PagesParamRepasSchemas() { RegisterKiosksSchema(); }
};

// The order of the two bases matters: the schema has to be registered by the time RepasAnneeDb is
// constructed.
class PagesParamRepas : private PagesParamRepasSchemas, public RepasAnneeDb
{
protected:
    // Stores service 1, "Premier service", which the services test relies on both as its one
    // existing row and as the target of its duplicates.
    PagesParamRepas()
    {
        GlobalParams.ANNEE = kYear;
        // The machines test turns this flag on and leaves it on. Resetting it here keeps that from
        // reaching the next test, as the parameters outlive the fixture.
        GlobalParams.ModeMaintenance = false;
        TRepasServices services;
        auto *s = new TRepasService;
        s->NUMERO_SERVICE = 1;
        s->LIBELLE = QStringLiteral("Premier service");
        services.Add(s);
        services.Save();
        holder.resize(900, 600);
    }
    // Runs before the base classes are destroyed, so the main window goes while the database
    // fixture still exists. The command and the current user are global and would otherwise carry
    // over to the next test.
    ~PagesParamRepas() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnGroupeRepas"));
        CurrentUser = TUser();
    }

    // Builds one settings page inside the holder and shows it. The page takes the holder's size
    // explicitly, since no layout is set on the holder here.
    QWidget *Page(TPageParamRepas quelle)
    {
        QWidget *page = CreePageParamRepas(quelle, nullptr, &holder);
        page->resize(holder.size());
        holder.show();
        page->show();
        return page;
    }
    // Stands in for a toolbar button. sendEvent delivers synchronously and does not take
    // ownership, so the message can live on the stack and its effects can be checked as soon as
    // this returns.
    static void Commande(QWidget *page, TMessageFenetre message)
    {
        TWindowMessage m(message);
        QCoreApplication::sendEvent(page, &m);
    }
    // Finds a widget by type and object name. It uses EXPECT because an ASSERT cannot be used in a
    // function that returns a value; a wrong name is therefore reported and null is returned to
    // the caller.
    template <class T> static T *Enfant(QWidget *page, const char *nom)
    {
        T *w = page->findChild<T *>(QString::fromLatin1(nom));
        EXPECT_NE(w, nullptr) << nom;
        return w;
    }
    // Flattens the tree depth first, a parent before its children, so group headings appear in the
    // result along with their rows.
    static QStringList Textes(const QTreeWidget *arbre, int colonne = 0)
    {
        QStringList l;
        // The iterator's constructor wants a non-const tree; the loop itself only reads.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(arbre)); *it; ++it)
            l << (*it)->text(colonne);
        return l;
    }
    // Returns the first match on column 0 at whatever depth, or null. As parents are visited
    // before children, a family is found ahead of a product with the same name. Look the row up
    // again after an action that refills the tree, as the old pointer may no longer be valid.
    static QTreeWidgetItem *Ligne(QTreeWidget *arbre, const QString &texte)
    {
        for (QTreeWidgetItemIterator it(arbre); *it; ++it)
            if ((*it)->text(0) == texte)
                return *it;
        return nullptr;
    }
    // A value that cannot be converted reads as 0, so an expected 0 is weaker evidence than an
    // expected count above it.
    static int Int(const QString &sql) { return FirstValue(sql).toInt(); }
    // Gives the texts in the order the boxes were shown, which lets a test compare the whole
    // sequence at once and catch an extra box.
    static QStringList Messages(const ScriptedMessageResponder &boxes)
    {
        QStringList l;
        for (const MessageRequest &r : boxes.Shown())
            l << r.text;
        return l;
    }

    // Adds one restaurant and returns its id, read after the save and while the list is still in
    // scope. Labels may repeat: the deletion test creates four with the same one.
    static int Restaurant(const char *libelle)
    {
        TAllRestaurant restos;
        auto *r = new TRestaurant;
        r->LIBELLE = QString::fromUtf8(libelle);
        restos.AddRestaurant(r);
        restos.Save();
        return r->Id;
    }
    // Adds one machine and returns its id. A blank nickname and a restaurant id without a row are
    // accepted, and the machines test uses both.
    static int Machine(int type, const char *nom, const char *surnom, int restaurant)
    {
        TRepasMachines machines;
        auto *m = new TRepasMachine;
        m->TYPE_BORNE = type;
        m->NOM_MACHINE = QString::fromUtf8(nom);
        m->SURNOM_MACHINE = QString::fromUtf8(surnom);
        // The last part is the type times 10 plus the list's count before the add, so machines of
        // different types get different endings while that count stays below 10.
        m->ADRESSE_MAC = QStringLiteral("00:1A:2B:3C:4D:%1").arg(type * 10 + machines.Count());
        m->RESTAURANT_ID = restaurant;
        machines.AddMachine(m);
        machines.Save();
        return m->Id;
    }

    // Declared before the main window, so it is destroyed after it. It has to outlive the pages a
    // test opens inside it.
    QWidget holder;
    // Stays empty except in the product groups test, which opens a full session.
    std::unique_ptr<TFrmMain> main;
};

// Goes through the refusals first, then a valid creation and a change of label, in one page so
// that the state left by a refusal is tested too.
TEST_F(PagesParamRepas, ServicesEnDoubleNumeroInvalideEtSelectionManquante)
{
    QWidget *page = Page(TPageParamRepas::Services);
    auto *tv = Enfant<QTreeWidget>(page, "tvService");
    auto *num = Enfant<QLineEdit>(page, "edNumService");
    auto *lib = Enfant<QLineEdit>(page, "edLibelleService");
    EXPECT_EQ(tv->headerItem()->text(0), QStringLiteral("N° de service"));
    EXPECT_EQ(Textes(tv, 1), QStringList{QStringLiteral("Premier service")});

    // One answer for each expected refusal: a change with nothing selected, two duplicates and a
    // number that is no integer. The two successful saves show no box, which the count of 4 near
    // the end confirms.
    ScriptedMessageResponder boxes(
        {MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
    // Nothing is selected yet, so the change is refused and the number field stays read-only.
    Commande(page, MSG_MODIFIER);
    EXPECT_TRUE(num->isReadOnly());

    struct Cas
    {
        const char *numero;
        const char *libelle;
        const char *message;
    };
    // The first case collides by number alone, its label being new. The second has a free number,
    // 7, but its label equals "Premier service" once case and outer spaces are ignored.
    const Cas refus[] = {{"1", "Tardif", "Ce service existe déjà."},
                         {"7", " premier SERVICE ", "Ce service existe déjà."}};
    // Sent once for both duplicates and the bad number: a refused save leaves the page in new
    // mode, so the next values are simply typed over.
    Commande(page, MSG_NOUVEAU);
    EXPECT_FALSE(num->isReadOnly());
    for (const Cas &c : refus) {
        num->setText(QString::fromUtf8(c.numero));
        lib->setText(QString::fromUtf8(c.libelle));
        Commande(page, MSG_ENREGISTRER);
        EXPECT_FALSE(num->isReadOnly()) << c.libelle; // still editable
    }
    // The key filter lets the comma through; the number is then no integer.
    num->setText(QStringLiteral("2,5"));
    // The label is new, which leaves the number as the sole reason for the fourth refusal.
    lib->setText(QStringLiteral("Second service"));
    Commande(page, MSG_ENREGISTRER);
    // Has to be an ASSERT, since the lines below index the boxes up to 3.
    ASSERT_EQ(boxes.Shown().size(), 4);
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez sélectionner un numéro de service."));
    EXPECT_EQ(boxes.Shown().at(1).text, QStringLiteral("Ce service existe déjà."));
    EXPECT_EQ(boxes.Shown().at(2).text, QStringLiteral("Ce service existe déjà."));
    EXPECT_EQ(boxes.Shown().at(3).kind, MessageKind::Error);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_SERVICE")), 1);

    // Correcting the number is enough: the label typed before the refusal is still in its field
    // and is saved with it.
    num->setText(QStringLiteral("2"));
    Commande(page, MSG_ENREGISTRER);
    EXPECT_EQ(Textes(tv), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(num->isReadOnly());
    EXPECT_EQ(
        Int(QStringLiteral("SELECT NUMERO_SERVICE FROM REPAS_SERVICE WHERE LIBELLE = 'Second service'")), 2);

    // Service 2 changes its own label.
    tv->setCurrentItem(Ligne(tv, QStringLiteral("2")));
    EXPECT_EQ(lib->text(), QStringLiteral("Second service"));
    Commande(page, MSG_MODIFIER);
    // Saving a service under its own number must not count as a duplicate of itself. The query
    // below also checks that the number is still 2.
    lib->setText(QStringLiteral("Second service (13 h)"));
    Commande(page, MSG_ENREGISTRER);
    EXPECT_EQ(boxes.Shown().size(), 4);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_SERVICE WHERE NUMERO_SERVICE = 2 AND "
                                 "LIBELLE = 'Second service (13 h)'")),
              1);
}

// Saves a one-day holiday, has two periods refused, saves a corrected one and deletes it. Counts
// are compared with those read at the start.
TEST_F(PagesParamRepas, CongesDUnJourPeriodeInverseeEtHorsAnnee)
{
    QWidget *page = Page(TPageParamRepas::Conges);
    auto *lst = Enfant<QTreeWidget>(page, "lstConge");
    auto *single = Enfant<QRadioButton>(page, "rbCongeSingle");
    auto *multi = Enfant<QRadioButton>(page, "rbCongeMulti");
    auto *date = Enfant<QDateEdit>(page, "dtpDate");
    auto *debut = Enfant<QDateEdit>(page, "dtpDebut");
    auto *fin = Enfant<QDateEdit>(page, "dtpFin");
    auto *intitule = Enfant<QLineEdit>(page, "edIntituleConge");
    // The school's own holidays are listed too.
    const int ecole = lst->topLevelItemCount();
    // The list and the table get separate baselines, as the number of rows shown need not equal
    // the number stored.
    const int stockes = Int(QStringLiteral("SELECT COUNT(*) FROM CONGES"));
    ASSERT_GT(ecole, 0);

    // Two refusals of the period, then the yes to the deletion. The one-day holiday is saved
    // without a box.
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Yes});
    Commande(page, MSG_NOUVEAU);
    EXPECT_EQ(PickerDate(date), Day(2025, 1, 15).Value()); // today
    single->setChecked(true);
    EXPECT_TRUE(date->isEnabled());
    // isVisibleTo asks whether the widget is hidden relative to the page, so the answer does not
    // depend on the window really being on screen.
    EXPECT_FALSE(debut->isVisibleTo(page));
    SetPickerDate(date, Day(2025, 2, 14).Value());
    intitule->setText(QStringLiteral("Grève"));
    Commande(page, MSG_ENREGISTRER);
    ASSERT_EQ(lst->topLevelItemCount(), ecole + 1);
    ASSERT_NE(lst->currentItem(), nullptr);
    EXPECT_EQ(lst->currentItem()->text(0), QStringLiteral("Grève"));
    EXPECT_EQ(lst->currentItem()->text(1), QStringLiteral("14 février 2025"));
    EXPECT_EQ(lst->currentItem()->text(2), QString());
    // A single day is stored with a null end date, which is why the third column above is empty.
    // The two flags mark it as a meal holiday added from this module.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM CONGES WHERE LIBELLE = 'Grève' AND FLG_REPAS = 1 AND "
                                 "AJOUT_MODULE_REPAS = 1 AND DATE_FIN IS NULL")),
              1);
    EXPECT_FALSE(date->isEnabled()); // browse again

    // Refused, the page stays in new mode; corrected, it saves.
    Commande(page, MSG_NOUVEAU);
    multi->setChecked(true);
    EXPECT_TRUE(debut->isEnabled());
    EXPECT_FALSE(date->isVisibleTo(page));
    // Typed once: the title survives both refusals below and is saved with the corrected dates.
    intitule->setText(QStringLiteral("Travaux"));
    SetPickerDate(debut, Day(2025, 3, 14).Value());
    // The end, 10 March, comes before the start, 14 March, which gives the first message.
    SetPickerDate(fin, Day(2025, 3, 10).Value());
    Commande(page, MSG_ENREGISTRER);
    SetPickerDate(debut, Day(2025, 7, 1).Value());
    // This period is in the right order but falls in July, outside the school year, so it reaches
    // the second check and gives the other message.
    SetPickerDate(fin, Day(2025, 7, 15).Value());
    Commande(page, MSG_ENREGISTRER);
    EXPECT_EQ(Messages(boxes),
              QStringList({QStringLiteral("La date de fin doit être postérieure à la date de début."),
                           QStringLiteral("Les dates de congés introduite se trouvent en dehors de l'année "
                                          "scolaire")}));
    // One more than at the start is the one-day holiday; neither refused period was written.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM CONGES")), stockes + 1);
    SetPickerDate(debut, Day(2025, 3, 10).Value());
    SetPickerDate(fin, Day(2025, 3, 14).Value());
    Commande(page, MSG_ENREGISTRER);
    ASSERT_EQ(lst->topLevelItemCount(), ecole + 2);
    EXPECT_EQ(lst->currentItem()->text(0), QStringLiteral("Travaux")); // selected again
    EXPECT_EQ(lst->currentItem()->text(2), QStringLiteral("14 mars 2025"));

    // Delete after the confirmation.
    Commande(page, MSG_SUPPRIMER);
    // The deletion needs no new selection, because the save left the new holiday as the current
    // row.
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Confirmez-vous l'effacement de ce congé ?"));
    EXPECT_EQ(lst->topLevelItemCount(), ecole + 1);
    EXPECT_EQ(Ligne(lst, QStringLiteral("Travaux")), nullptr);
    // Back to one above the baseline: the one-day holiday is still stored, so the deletion took a
    // single row.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM CONGES")), stockes + 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM CONGES WHERE LIBELLE = 'Travaux'")), 0);
}

// Checks the rule that a restaurant in use cannot be deleted, first on the function itself and
// then through the page, before a creation, a renaming and a refusal for lack of rights.
TEST_F(PagesParamRepas, RestaurantUtiliseParUneMachineUnRepasOuUnType)
{
    struct Cas
    {
        const char *nom;
        // Null for the machine case, which creates a machine instead of running an update.
        const char *sql; // %1: the restaurant
    };
    // Each case refers to the restaurant through a different table or column, so a later update
    // does not release an earlier restaurant. The four are therefore still in use when the page
    // opens.
    const Cas cas[] = {
        {"machine", nullptr},
        {"type de repas", "UPDATE REPAS_TYPE SET RESTO_ID_3 = %1"},
        {"repas pris là", "UPDATE REPAS_ELEVE SET BORNE_ID = %1"},
        {"réservation pour lui", "UPDATE REPAS_ELEVE SET RESERVATION_FOR_RESTO_ID = %1"},
    };
    // The last two cases update the meals table and need a row there; with an empty table the
    // restaurant would stay unused and those cases would fail.
    TRepasEleves repasAnnee(kYear, false);
    auto *r = new TRepasEleve;
    r->ELEVE_ID = school.studentIds.first();
    r->REPAS_TYPE_ID = repas.id;
    r->DATE_REPAS = Day(2024, 9, 12);
    r->COUT = Cents(350);
    repasAnnee.Add(r);
    ASSERT_TRUE(repasAnnee.Save());
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const int id = Restaurant("Cafétéria");
        // Checked before the reference is made, so that the true result below can be put down to
        // this case alone.
        EXPECT_FALSE(RestaurantUtilise(id));
        if (c.sql)
            DataModule1->DBItm->Execute(QString::fromLatin1(c.sql).arg(id));
        else
            Machine(kBorneReservation, "PC-HALL", "", id);
        EXPECT_TRUE(RestaurantUtilise(id));
    }

    // The page refuses before asking; an unused one goes after the question.
    const int libre = Restaurant("Salle libre");
    QWidget *page = Page(TPageParamRepas::Restaurants);
    auto *lv = Enfant<QTreeWidget>(page, "lvResto");
    // Four restaurants from the cases plus the free one.
    ASSERT_EQ(lv->topLevelItemCount(), 5);
    // Ok closes the refusal and Yes confirms the deletion of the free restaurant. A question asked
    // before the refusal would show up as an extra message in the comparison below.
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Yes});
    // Row 0 is one of the four restaurants in use.
    lv->setCurrentItem(lv->topLevelItem(0));
    Commande(page, MSG_SUPPRIMER);
    lv->setCurrentItem(Ligne(lv, QStringLiteral("Salle libre")));
    Commande(page, MSG_SUPPRIMER);
    EXPECT_EQ(Messages(boxes),
              QStringList({QStringLiteral("Ce restaurant est utilisé et ne peut pas être supprimé."),
                           QStringLiteral("Confirmez-vous l'effacement de ce restaurant ?")}));
    EXPECT_EQ(lv->topLevelItemCount(), 4);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_BORNE WHERE BORNE_ID = %1").arg(libre)), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_BORNE")), 4);

    // New, then renamed.
    auto *libelle = Enfant<QLineEdit>(page, "edLibelleResto");
    Commande(page, MSG_NOUVEAU);
    libelle->setText(QStringLiteral("Réfectoire"));
    Commande(page, MSG_ENREGISTRER);
    // The saved restaurant has to be the current row, since the change command that follows acts
    // on it without a new selection.
    ASSERT_NE(lv->currentItem(), nullptr);
    EXPECT_EQ(lv->currentItem()->text(0), QStringLiteral("Réfectoire"));
    Commande(page, MSG_MODIFIER);
    libelle->setText(QStringLiteral("Grand réfectoire"));
    Commande(page, MSG_ENREGISTRER);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_BORNE WHERE LIBELLE = 'Grand réfectoire'")), 1);
    // Four in use and the new one: renaming updated the row and did not add another.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_BORNE")), 5);

    // Without the change right: refused, the list shows what is stored and
    // the panel keeps what was typed.
    TUser lecture = UtilisateurTousDroits();
    // The right is removed this late because the creation and the renaming above need it.
    lecture.DroitModification = false;
    SessionDroits session(lecture);
    // This inner responder receives the refusal while the outer one still exists, and its count
    // starts from zero, so 1 means this box alone.
    ScriptedMessageResponder refus({MessageAnswer::Ok});
    Commande(page, MSG_NOUVEAU);
    libelle->setText(QStringLiteral("Salle refusée"));
    Commande(page, MSG_ENREGISTRER);
    ASSERT_EQ(refus.Shown().size(), 1);
    EXPECT_EQ(refus.Shown().at(0).text, QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
    EXPECT_EQ(lv->topLevelItemCount(), 5);
    EXPECT_EQ(Ligne(lv, QStringLiteral("Salle refusée")), nullptr);
    EXPECT_EQ(libelle->text(), QStringLiteral("Salle refusée"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_BORNE")), 5);
}

// Covers how machines are grouped and named in the tree, and what a save writes or leaves alone
// for a kiosk and for a till.
TEST_F(PagesParamRepas, MachinesParTypeEtReglagesEcrits)
{
    const int resto = Restaurant("Cafétéria");
    // The nickname is two spaces, and the tree is expected to fall back on the machine's name,
    // PC-HALL.
    const int borne = Machine(kBorneReservation, "PC-HALL", "  ", resto);
    // No restaurant with id 999 is created here, which sets up the "Non défini" case further down.
    const int caisse = Machine(kCaisseTactile, "PC-CAISSE", "CAISSE 1", 999);
    // A machine of type 3 is stored but has no place in the tree, whose expected texts leave it
    // out.
    Machine(3, "PC-AUTRE", "", 0);
    // Written straight to the table before the page reads it, so that the later save can be shown
    // to preserve values that were not entered on the page.
    DataModule1->DBItm->Execute(QStringLiteral("UPDATE REPAS_MACHINE SET SCAN_ANDROID = 1, "
                                               "AFFICHE_BOUTON_COMMANDE_JOUR = 1, MODE_RESEAU = 1, "
                                               "VERSION_QUIO = '9.2' WHERE REPAS_MACHINE_ID = %1")
                                    .arg(caisse));
    // Set before the page is created; the fixture's constructor turns it off again for the next
    // test.
    GlobalParams.ModeMaintenance = true;

    QWidget *page = Page(TPageParamRepas::Machines);
    auto *tv = Enfant<QTreeWidget>(page, "tvBorne");
    // The flattened tree reads as a type heading followed by its machines. The till appears under
    // its nickname, the kiosk under its name.
    EXPECT_EQ(Textes(tv), QStringList({QStringLiteral("Borne de réservation"), QStringLiteral("PC-HALL"),
                                       QStringLiteral("Caisse tactile"), QStringLiteral("CAISSE 1")}));
    EXPECT_TRUE(tv->topLevelItem(0)->font(0).bold());
    auto *taille = Enfant<QLineEdit>(page, "edTailleSupp");
    auto *resto1 = Enfant<QComboBox>(page, "cmbResto1");
    auto *resto2 = Enfant<QComboBox>(page, "cmbResto2");
    auto *surnom = Enfant<QLineEdit>(page, "edSurnom");
    auto *gbBorne = Enfant<QGroupBox>(page, "gbBorne");
    auto *gbCaisse = Enfant<QGroupBox>(page, "gbCaisse");

    // The kiosk: 0 shows as 160, stored as 160 by a save without change.
    tv->setCurrentItem(Ligne(tv, QStringLiteral("PC-HALL")));
    EXPECT_EQ(Enfant<QLabel>(page, "lblNomMachine")->text(), QStringLiteral("PC-HALL"));
    EXPECT_EQ(taille->text(), QStringLiteral("160"));
    EXPECT_EQ(resto1->currentText(), QStringLiteral("Cafétéria"));
    EXPECT_TRUE(gbBorne->isVisibleTo(page));
    EXPECT_FALSE(gbCaisse->isVisibleTo(page));
    EXPECT_TRUE(surnom->isReadOnly());
    Commande(page, MSG_MODIFIER);
    EXPECT_FALSE(surnom->isReadOnly());
    // The tick is the one change made. The query below still expects 160 for the size, so the
    // default shown in the field is stored along with it.
    Enfant<QCheckBox>(page, "cbSandwichOnly")->setChecked(true);
    Commande(page, MSG_ENREGISTRER);
    EXPECT_TRUE(surnom->isReadOnly());
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_MACHINE WHERE REPAS_MACHINE_ID = %1 AND "
                                 "TAILLE_BTN_SUPP = 160 AND ONLY_SANDWICH = 1 AND RESTAURANT_ID = %2")
                      .arg(borne)
                      .arg(resto)),
              1);

    // A size that is no number is refused, nothing written.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    Commande(page, MSG_MODIFIER);
    // The comma keeps this from being an integer. The stored size must remain the 160 written by
    // the previous save.
    taille->setText(QStringLiteral("1,5"));
    Commande(page, MSG_ENREGISTRER);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT TAILLE_BTN_SUPP FROM REPAS_MACHINE WHERE REPAS_MACHINE_ID = %1")
                      .arg(borne)),
              160);

    // The till: its restaurant unknown shows "Non défini"; saved from here it
    // keeps its own settings, and those shown only are not written.
    tv->setCurrentItem(Ligne(tv, QStringLiteral("CAISSE 1")));
    // The kiosk and the till show their restaurant in different boxes, resto1 above and resto2
    // here. The row is changed straight after the refused save, with no cancel in between.
    EXPECT_EQ(resto2->currentText(), QStringLiteral("Non défini"));
    EXPECT_FALSE(gbBorne->isVisibleTo(page));
    EXPECT_FALSE(gbCaisse->isVisibleTo(page));
    EXPECT_TRUE(Enfant<QCheckBox>(page, "cbModeReseau")->isChecked());
    EXPECT_EQ(Enfant<QLabel>(page, "lblVersionQuio")->text(), QStringLiteral("9.2"));
    Commande(page, MSG_MODIFIER);
    surnom->setText(QStringLiteral("CAISSE A"));
    Commande(page, MSG_ENREGISTRER);
    // The unknown restaurant 999 is stored as 0 once "Non défini" is saved. The three flags set by
    // SQL are still 1, so the save did not reset them.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_MACHINE WHERE REPAS_MACHINE_ID = %1 AND "
                           "SCAN_ANDROID = 1 AND AFFICHE_BOUTON_COMMANDE_JOUR = 1 AND MODE_RESEAU = 1 AND "
                           "RESTAURANT_ID = 0 AND SURNOM_MACHINE = 'CAISSE A'")
                .arg(caisse)),
        1);
    // The tree takes up the new nickname without the page being opened again.
    EXPECT_NE(Ligne(tv, QStringLiteral("CAISSE A")), nullptr);
}

// Follows one group from creation to deletion in the real main window, moving products in and out
// of it, so each step depends on the state left by the one before.
TEST_F(PagesParamRepas, GroupesDeProduitsDepuisLOngletRepas)
{
    // A withdrawn sandwich is stored before the window opens; the family must then list three
    // products and not four.
    TTypesRepas types;
    auto *ancien = new TTypeRepas;
    ancien->LIBELLE = QStringLiteral("Sandwich ancien");
    ancien->TYPE_REPAS = kTypeRepasSandwich;
    ancien->FLG_OBSOLETE = true;
    types.Add(ancien);
    types.Save();

    // Registered before the session opens, so that the main window's module bar carries the button
    // looked up below. The destructor unregisters it.
    InstallGroupeRepasCommand();
    // The second argument, (1 << 15) - 1, is 32767, that is bits 0 to 14 set.
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Repas")),
                                  QSize(1400, 900));
    auto *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnGroupeRepas"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Gestionnaire de groupe de produits"));
    commande->trigger();
    QCoreApplication::processEvents();
    auto *f = qobject_cast<TFrmGroupeRepas *>(main->DockedForm());
    ASSERT_NE(f, nullptr);

    // Used in this order: the products page refused without a group, the deletion refused without
    // the right, then the yes to the deletion. The texts are checked at the end by these
    // positions.
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Yes});
    // No group yet: the products page will not open.
    f->PageControl1->setCurrentWidget(f->tsProduit);
    // The refusal also puts the window back on the groups page.
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tsGroupe);

    // The first answer names the new group. The rename uses the other two: the empty one is not
    // accepted, so the question comes back and gets "Boissons".
    QStringList reponses = {QStringLiteral("Cafétéria"), QString(), QStringLiteral("Boissons")};
    int demandes = 0;
    // Answers the input dialogs in place of a user. The lambda holds references to the answers and
    // the counter, which therefore have to be declared before it. A dialog of another type would
    // make the cast throw.
    ScopedModalHandler saisie([&](QDialog &d) {
        auto &box = dynamic_cast<QInputDialog &>(d);
        ++demandes;
        box.setTextValue(reponses.takeFirst());
        box.accept();
        return d.result();
    });
    f->btnAjoutClick();
    ASSERT_EQ(f->tvGroupeProduit->topLevelItemCount(), 1);
    EXPECT_EQ(f->tvGroupeProduit->topLevelItem(0)->text(1), QStringLiteral("0 Produit"));
    // Renaming with an emptied answer asks again.
    f->btnModifierClick();
    // One question for the creation and two for the rename.
    EXPECT_EQ(demandes, 3);
    EXPECT_EQ(f->tvGroupeProduit->currentItem()->text(0), QStringLiteral("Boissons"));

    // The products page: ticking the "Sandwich" family ticks its sandwiches.
    f->PageControl1->setCurrentWidget(f->tsProduit);
    EXPECT_EQ(f->tvProduitGroupe->headerItem()->text(0), QStringLiteral("Boissons"));
    // One of the family's products is also called "Sandwich". The search finds the family because
    // it visits a parent before its children, and the child count below confirms it.
    QTreeWidgetItem *famille = Ligne(f->tvRepas, QStringLiteral("Sandwich"));
    ASSERT_NE(famille, nullptr);
    EXPECT_EQ(famille->childCount(), 3); // sandwich, crudités, sauce; not the withdrawn one
    // An invalid check state means that the row has no check box at all, as opposed to an unticked
    // one.
    EXPECT_FALSE(Ligne(f->tvRepas, QStringLiteral("Indéfini"))->data(0, Qt::CheckStateRole).isValid());
    famille->setCheckState(0, Qt::Checked);
    for (int i = 0; i < famille->childCount(); ++i)
        EXPECT_EQ(famille->child(i)->checkState(0), Qt::Checked);
    // Moves the ticked products from the list of meals into the group.
    f->Button1Click();
    EXPECT_EQ(Textes(f->tvProduitGroupe).size(), 3);
    // Looked up again because the move changed the tree. The emptied family keeps its row but
    // loses its check box, so there is nothing left to tick.
    famille = Ligne(f->tvRepas, QStringLiteral("Sandwich"));
    EXPECT_EQ(famille->childCount(), 0);
    EXPECT_FALSE(famille->data(0, Qt::CheckStateRole).isValid());
    // The count on the groups page follows at once, even while the products page is showing.
    EXPECT_EQ(f->tvGroupeProduit->currentItem()->text(1), QStringLiteral("3 Produits"));

    // And back.
    Ligne(f->tvProduitGroupe, QStringLiteral("Sauce"))->setCheckState(0, Qt::Checked);
    // Takes the ticked product back out of the group, leaving 2 of the 3 links in the table.
    f->Button2Click();
    EXPECT_EQ(Textes(f->tvProduitGroupe).size(), 2);
    EXPECT_NE(Ligne(f->tvRepas, QStringLiteral("Sauce")), nullptr);
    EXPECT_EQ(f->tvGroupeProduit->currentItem()->text(1), QStringLiteral("2 Produits"));
    const int groupe = f->Groupes()->GetItem(0)->Id;
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM GROUPE_REPAS WHERE GROUPE_PRODUIT_ID = %1").arg(groupe)), 2);

    // A linked type whose row has gone leaves the group when its products
    // are opened again, and the count follows.
    DataModule1->DBItm->Execute(
        QStringLiteral("DELETE FROM REPAS_TYPE WHERE REPAS_TYPE_ID = %1").arg(crudites.id));
    // Leaving the products page and coming back makes it read the links again; the deletion above
    // went straight to the table, behind the window's back.
    f->PageControl1->setCurrentWidget(f->tsGroupe);
    f->PageControl1->setCurrentWidget(f->tsProduit);
    EXPECT_EQ(Textes(f->tvProduitGroupe), QStringList{QStringLiteral("Sandwich")});
    EXPECT_EQ(f->tvGroupeProduit->currentItem()->text(1), QStringLiteral("1 Produit"));
    // The stale link is removed from the table too, not just hidden: of 2 links, 1 is left.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM GROUPE_REPAS WHERE GROUPE_PRODUIT_ID = %1").arg(groupe)), 1);

    // Without the change right: refused, nothing written.
    CurrentUser.DroitModification = false;
    f->PageControl1->setCurrentWidget(f->tsGroupe);
    f->btnSuppressionClick();
    // The box at position 1 is the refusal and not the question, so the right is checked before a
    // confirmation is asked for.
    EXPECT_EQ(boxes.Shown().at(1).text, QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
    // Given back so that the same command now reaches its question.
    CurrentUser.DroitModification = true;

    // Deleted with its links, after the question.
    f->btnSuppressionClick();
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez sélectionner un groupe de produits."));
    EXPECT_EQ(boxes.Shown().at(2).text,
              QStringLiteral("Confirmez-vous la suppression définitive cette information ?"));
    EXPECT_EQ(f->tvGroupeProduit->topLevelItemCount(), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM GROUPE_PRODUIT")), 0);
    // The group still had one linked product, so 0 here shows that its links are deleted with it.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM GROUPE_REPAS")), 0);
}

} // namespace
