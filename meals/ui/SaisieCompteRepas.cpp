/*
 * Runs the entry panel of a meal account window, where meals are added, modified and deleted for a
 * pupil or a staff member. A toolbar command reaches the window's single TSaisieCompteRepas
 * through De and opens the panel, setting m_mode to 0 for an addition or 1 for a modification.
 * Saving gathers the account with Compte and the fields with LitSaisie, has them checked, writes
 * the meal, then rebuilds the tree and balances. Demarre fills the lists and must run before the
 * panel is used; Libere drops the platform exchange until Demarre runs again.
 */
#include "meals/ui/SaisieCompteRepas.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/QuioCombos.h"
#include "kiosks/Class_Restaurant.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "meals/CompteRepasPersonnel.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/ui/Frm_CompteRepas.h"
#include "meals/ui/StatutLmv.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSaisieCptRepasTitreAjout = QStringLiteral("Ajout d'un repas");
const QString kSaisieCptRepasTitreModif = QStringLiteral("Modification d'un repas");
// Shown when no row is selected, and also at save time when the meal being modified can no longer
// be found.
const QString kSaisieCptRepasChoisirRepas = QStringLiteral("Veuillez sélectionner un repas.");

// Offered for entry: not withdrawn, and not a crudité or a sauce, which
// only go with a sandwich.
bool SaisieCptRepasTypeOffert(const TTypeRepas &t)
{
    return !t.FLG_OBSOLETE && t.TYPE_SUPPLEMENT != 1 && t.TYPE_SUPPLEMENT != 2;
}

// Extras to tick along with a sandwich. Types 3 to 5 also pass SaisieCptRepasTypeOffert, so they
// appear in both lists; 1 and 2 appear only here.
bool SaisieCptRepasSupplement(const TTypeRepas &t)
{
    return !t.FLG_OBSOLETE && t.TYPE_REPAS == kTypeRepasSandwich && t.TYPE_SUPPLEMENT >= 1 &&
           t.TYPE_SUPPLEMENT <= 5;
}

} // namespace

// Gives the window's own entry object, creating it on first use. The new object is a direct child
// of the window, so the next call finds it and the window deletes it.
TSaisieCompteRepas &TSaisieCompteRepas::De(TFrmCompteRepas &fenetre)
{
    if (auto *s = fenetre.findChild<TSaisieCompteRepas *>(QString(), Qt::FindDirectChildrenOnly))
        return *s;
    return *new TSaisieCompteRepas(fenetre);
}

// Completes the panel the window has already built. panModeAjout must have a QVBoxLayout and a
// title label by then, as both are used without a test.
TSaisieCompteRepas::TSaisieCompteRepas(TFrmCompteRepas &fenetre) : QObject(&fenetre), m_fenetre(fenetre)
{
    setObjectName(QStringLiteral("SaisieCompteRepas"));
    QFrame *pan = fenetre.panModeAjout;
    // The panel's title row is its first label.
    lblTitreModeAjout = pan->findChild<QLabel *>();
    lblTitreModeAjout->setObjectName(QStringLiteral("lblTitreModeAjout"));
    auto *entete = new QHBoxLayout;
    auto *vertical = static_cast<QVBoxLayout *>(pan->layout());
    // The title leaves the vertical layout before it joins the header row, which then takes its
    // place at the top beside the close button.
    vertical->removeWidget(lblTitreModeAjout);
    entete->addWidget(lblTitreModeAjout, 1);
    SpeedButton3 = new QToolButton(pan);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setAutoRaise(true);
    SpeedButton3->setIcon(pan->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    SpeedButton3->setToolTip(QStringLiteral("Annuler"));
    entete->addWidget(SpeedButton3);
    vertical->insertLayout(0, entete);

    auto *form = new QFormLayout;
    cmbTypeRepas = new QComboBox(pan);
    cmbTypeRepas->setObjectName(QStringLiteral("cmbTypeRepas"));
    form->addRow(QStringLiteral("Type de repas:"), cmbTypeRepas);
    mcalenderAjoutRepas = new QCalendarWidget(pan);
    mcalenderAjoutRepas->setObjectName(QStringLiteral("mcalenderAjoutRepas"));
    mcalenderAjoutRepas->setGridVisible(true);
    mcalenderAjoutRepas->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    form->addRow(mcalenderAjoutRepas);
    cmbSupplement = new TCheckedComboBox(pan);
    cmbSupplement->setObjectName(QStringLiteral("cmbSupplement"));
    cmbSupplement->SetAllCheckedText(QStringLiteral("Tous les suppléments"));
    form->addRow(QStringLiteral("Suppléments :"), cmbSupplement);
    cbReservation = new QCheckBox(QStringLiteral("Réservation"), pan);
    cbReservation->setObjectName(QStringLiteral("cbReservation"));
    form->addRow(cbReservation);
    lblRestaurant = new QLabel(QStringLiteral("Restaurant :"), pan);
    cmbRestaurant = new QComboBox(pan);
    cmbRestaurant->setObjectName(QStringLiteral("cmbRestaurant"));
    form->addRow(lblRestaurant, cmbRestaurant);
    edQuantite = new QLineEdit(QStringLiteral("1"), pan);
    edQuantite->setObjectName(QStringLiteral("edQuantite"));
    // The pattern keeps out signs and letters but lets the field be empty, so the quantity is
    // checked again when saving.
    edQuantite->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edQuantite));
    // The field exists for pupils too, only hidden and outside the form, so the pointer stays
    // valid in both kinds of account.
    if (fenetre.ComptePersonnel())
        form->addRow(QStringLiteral("Quantité :"), edQuantite);
    else
        edQuantite->hide();
    vertical->addLayout(form);
    auto *bas = new QHBoxLayout;
    bas->addStretch(1);
    btnSauvegarder = new QPushButton(QStringLiteral("Sauvegarder"), pan);
    btnSauvegarder->setObjectName(QStringLiteral("btnSauvegarder"));
    bas->addWidget(btnSauvegarder);
    vertical->addLayout(bas);
    cbReservation->setVisible(GlobalParams.FLG_RESERV);
    lblRestaurant->hide();
    cmbRestaurant->hide();

    connect(cmbTypeRepas, &QComboBox::currentIndexChanged, this, [this] { cmbTypeRepasChange(); });
    connect(btnSauvegarder, &QPushButton::clicked, this, [this] { btnSauvegarderClick(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
}

// Defined here, where TEchangeRepasLmv is a complete type, as deleting the exchange requires.
TSaisieCompteRepas::~TSaisieCompteRepas() = default;

// Prepares the panel for use. The lists are filled before cmbTypeRepasChange, which reads the
// chosen type and enables or unticks the supplements; RemplitTypes blocks the signal that would
// otherwise call it.
void TSaisieCompteRepas::Demarre()
{
    RemplitTypes();
    cbReservation->setVisible(GlobalParams.FLG_RESERV);
    RemplitRestaurants();
    RemplitSupplements();
    cmbTypeRepasChange();
    // Must come before Echange, which creates nothing while m_libere is true.
    m_libere = false;
    Echange();
}

void TSaisieCompteRepas::ChangeAnnee()
{
    m_fenetre.panModeAjout->hide();
    RemplitTypes();
    // The queue of unsent reservations is the year's: a new one follows it.
    m_echange.reset();
    // Echange returns an existing exchange as it is, so the old one had to be dropped first. After
    // Libere this call creates nothing.
    Echange();
}

// A modification is closed because m_repasModifie names a meal of the previous pupil. An addition
// stays open with its type and date, and saving then applies to the new pupil, since Compte reads
// the window's pupil at that moment.
void TSaisieCompteRepas::NouvelEleve()
{
    cmbSupplement->SetAllChecked(false);
    cmbTypeRepasChange();
    if (m_mode == 1)
        m_fenetre.panModeAjout->hide();
}

// The flag keeps a later command from creating the exchange again through Echange; Demarre lifts
// it.
void TSaisieCompteRepas::Libere()
{
    m_echange.reset();
    m_libere = true;
}

// Creates the platform exchange at its first need. The result is null for a staff account, without
// a school or after Libere, so callers test it. m_echange owns the object: the pointer must not be
// kept past a reset.
TEchangeRepasLmv *TSaisieCompteRepas::Echange()
{
    // Staff meals are not exchanged with the platform.
    if (!m_echange && !m_libere && m_fenetre.Ecole() && !m_fenetre.ComptePersonnel())
        m_echange = std::make_unique<TEchangeRepasLmv>(TPolitiqueLmv::CompteRepas, m_fenetre.Ecole(),
                                                       StatutLmvBarrePrincipale());
    return m_echange.get();
}

// Does nothing for a staff account, where Echange gives null, nor without a pupil and their meals.
void TSaisieCompteRepas::ImporteReservations()
{
    if (!m_fenetre.Eleve() || !m_fenetre.RepasEleve())
        return;
    if (TEchangeRepasLmv *e = Echange())
        e->ImportOnlineReservations(m_fenetre.Eleve(), Clock::Today(), m_fenetre.RepasEleve());
}

void TSaisieCompteRepas::RemplitTypes()
{
    // Clearing the list and adding the first item both change the current index. With signals
    // blocked, cmbTypeRepasChange does not run on a half-filled list; a caller that needs it calls
    // it afterwards.
    const QSignalBlocker bloque(cmbTypeRepas);
    cmbTypeRepas->clear();
    if (TEcole *ecole = m_fenetre.Ecole())
        if (const TTypesRepas *types = ecole->GetTypesRepas())
            for (int i = 0; i < types->Count(); ++i)
                if (TTypeRepas *t = types->GetItem(i); SaisieCptRepasTypeOffert(*t))
                    cmbTypeRepas->addItem(t->LIBELLE, t->Id);
    cmbTypeRepas->setCurrentIndex(cmbTypeRepas->count() > 0 ? 0 : -1);
}

// Item i of the box and m_supplements[i] describe the same type, so both are cleared and filled
// together. LitSaisie and OuvreModifRepas rely on this shared index.
void TSaisieCompteRepas::RemplitSupplements()
{
    cmbSupplement->clear();
    m_supplements.clear();
    if (TEcole *ecole = m_fenetre.Ecole())
        if (const TTypesRepas *types = ecole->GetTypesRepas())
            for (int i = 0; i < types->Count(); ++i)
                if (TTypeRepas *t = types->GetItem(i); SaisieCptRepasSupplement(*t)) {
                    cmbSupplement->AddCheckItem(t->LIBELLE);
                    m_supplements << t->Id;
                }
}

void TSaisieCompteRepas::RemplitRestaurants()
{
    cmbRestaurant->clear();
    if (TAllRestaurant *restos = m_fenetre.Restaurants())
        for (int i = 0; i < restos->Count(); ++i)
            cmbRestaurant->addItem(restos->GetRestaurant(i)->LIBELLE, restos->GetRestaurant(i)->Id);
    // Without a restaurant the label and box are hidden, and LitSaisie then gives 0 as the
    // restaurant.
    const bool visible = cmbRestaurant->count() > 0;
    cmbRestaurant->setCurrentIndex(visible ? 0 : -1);
    lblRestaurant->setVisible(visible);
    cmbRestaurant->setVisible(visible);
}

// The catalogue is looked up at each use: another window may have loaded it again.
TTypeRepas *TSaisieCompteRepas::TypeCatalogue(int id) const
{
    TEcole *ecole = m_fenetre.Ecole();
    const TTypesRepas *types = ecole ? ecole->GetTypesRepas() : nullptr;
    // Null without a school, without a catalogue or for an id of 0 or less; callers must test the
    // result.
    return types && id > 0 ? types->FindById(id) : nullptr;
}

TTypeRepas *TSaisieCompteRepas::TypeChoisi() const
{
    return cmbTypeRepas->currentIndex() < 0 ? nullptr : TypeCatalogue(cmbTypeRepas->currentData().toInt());
}

// A type missing from the list, such as one withdrawn since the meal was entered, gives index -1:
// the box goes blank and TypeChoisi returns null.
void TSaisieCompteRepas::ChoisitType(int typeId)
{
    cmbTypeRepas->setCurrentIndex(cmbTypeRepas->findData(typeId));
}

// Supplements go only with a sandwich. Unticking them before disabling the box matters, because
// LitSaisie reads the ticks without looking at whether the box is enabled.
void TSaisieCompteRepas::cmbTypeRepasChange()
{
    const TTypeRepas *t = TypeChoisi();
    const bool sandwich = t && t->TYPE_REPAS == kTypeRepasSandwich;
    if (!sandwich)
        cmbSupplement->SetAllChecked(false);
    cmbSupplement->setEnabled(sandwich);
}

// Reads the fields without judging them: Type may be null, and a ticked supplement no longer in
// the catalogue is left out. The quantity is read separately, for staff only.
TSaisieRepas TSaisieCompteRepas::LitSaisie() const
{
    TSaisieRepas s;
    s.Type = TypeChoisi();
    s.Date = TDateTime::FromDate(mcalenderAjoutRepas->selectedDate());
    for (int i = 0; i < m_supplements.size(); ++i)
        if (cmbSupplement->IsChecked(i))
            if (TTypeRepas *t = TypeCatalogue(m_supplements[i]))
                s.Supplements << t;
    // A tick left in a hidden box does not count, so no reservation is made when they are turned
    // off.
    s.Reservation = cbReservation->isVisible() && cbReservation->isChecked();
    s.RestoId = cmbRestaurant->count() > 0 ? cmbRestaurant->currentData().toInt() : 0;
    return s;
}

// Gathers whose account is being edited, taken from the window at each call. For a pupil it also
// links the platform calls; without an exchange they stay empty. Those functions hold the raw
// exchange pointer, so the result must not outlive m_echange.
TCompteSaisieRepas TSaisieCompteRepas::Compte()
{
    if (m_fenetre.ComptePersonnel())
        return CompteSaisieRepasPersonnel(m_fenetre.Ecole(), m_fenetre.Personnel(), m_fenetre.RepasEleve());
    TCompteSaisieRepas c;
    c.Ecole = m_fenetre.Ecole();
    c.Eleve = m_fenetre.Eleve();
    c.Repas = m_fenetre.RepasEleve();
    if (TEchangeRepasLmv *e = Echange()) {
        // Copied to a local so that the function captures the pupil itself and not the account
        // being returned.
        TEleve *eleve = c.Eleve;
        c.Plateforme.SendReservation = [e](TRepasEleve &r) { e->SendReservation(&r, nullptr); };
        c.Plateforme.DeleteOnlineReservation = [e](const TRepasEleve &r) { e->DeleteOnlineReservation(r); };
        c.Plateforme.SendMealBalance = [e, eleve] { e->SendMealBalance(eleve); };
    }
    return c;
}

void TSaisieCompteRepas::OuvreAjoutRepas()
{
    m_mode = 0;
    m_repasModifie = 0;
    m_fenetre.panModeAjout->show();
    mcalenderAjoutRepas->setSelectedDate(Clock::Today().ToDate());
    // The selected row proposes its type for the new meal, so it is read before the tree selection
    // is cleared below. Without a row, the first type is proposed.
    if (const TRepasEleve *r = m_fenetre.RepasSelectionne())
        ChoisitType(r->REPAS_TYPE_ID);
    else
        cmbTypeRepas->setCurrentIndex(cmbTypeRepas->count() > 0 ? 0 : -1);
    // Called directly because choosing the type that is already current emits no signal.
    cmbTypeRepasChange();
    mcalenderAjoutRepas->setFocus();
    lblTitreModeAjout->setText(kSaisieCptRepasTitreAjout);
    m_fenetre.tvRepas->setCurrentItem(nullptr);
    m_fenetre.tvRepas->clearSelection();
}

void TSaisieCompteRepas::OuvreModifRepas()
{
    const TRepasEleve *r = m_fenetre.RepasSelectionne();
    if (!r) {
        ShowWarning(kSaisieCptRepasChoisirRepas);
        m_fenetre.panModeAjout->hide();
        return;
    }
    m_mode = 1;
    // The id is kept rather than the pointer, since the rows may be replaced before saving.
    m_repasModifie = r->Id;
    m_fenetre.panModeAjout->show();
    mcalenderAjoutRepas->setSelectedDate(r->DATE_REPAS.ToDate());
    ChoisitType(r->REPAS_TYPE_ID);
    // Each item is set, ticked or not, which wipes what an earlier entry left. With m_supplements
    // at 10, 12, 15 and a meal holding 12 and 15, items 1 and 2 are ticked and item 0 is unticked.
    for (int i = 0; i < m_supplements.size(); ++i)
        cmbSupplement->SetChecked(i, std::find(r->TYPE_SUPPLEMENT.begin(), r->TYPE_SUPPLEMENT.end(),
                                               m_supplements[i]) != r->TYPE_SUPPLEMENT.end());
    // Runs after the ticks are set: for a meal that is not a sandwich it removes them and disables
    // the box.
    cmbTypeRepasChange();
    lblTitreModeAjout->setText(kSaisieCptRepasTitreModif);
}

void TSaisieCompteRepas::SpeedButton3Click()
{
    // Hiding is enough to cancel, as nothing is written before the save button is pressed.
    m_fenetre.panModeAjout->hide();
}

void TSaisieCompteRepas::btnSauvegarderClick()
{
    const TCompteSaisieRepas compte = Compte();
    // Without a person or their list of meals there is nothing to save to, and the click is
    // ignored.
    if (!(compte.Eleve || compte.Personnel) || !compte.Repas)
        return;
    const TSaisieRepas saisie = LitSaisie();
    if (compte.Personnel) {
        SauvegardePersonnel(compte, saisie);
        return;
    }
    // The meal opened for modification, found again: a refresh meanwhile
    // gave the pupil new rows.
    TRepasEleve *modifie = m_mode == 1 ? compte.Repas->FindById(m_repasModifie) : nullptr;
    if (m_mode == 1 && !modifie) {
        ShowWarning(kSaisieCptRepasChoisirRepas);
        return;
    }
    // The check comes before either write; a refusal leaves the panel open with the entry as
    // typed.
    if (!VerifieSaisieRepas(compte, saisie))
        return;
    // After an addition the panel stays open for another meal, while a successful modification
    // closes it. When no meal comes back, the tree is left alone.
    if (m_mode == 0) {
        if (const TRepasSaisi fait = AjouteRepasSaisi(compte, saisie); fait.Repas)
            Classe(fait.Repas);
    } else if (const TRepasSaisi fait = ModifieRepasSaisi(compte, saisie, modifie); fait.Repas) {
        Classe(fait.Repas);
        m_fenetre.panModeAjout->hide();
    }
    // The reservation tick is not carried over to the next meal.
    cbReservation->setChecked(false);
}

// The staff side of saving, with the same two modes but the staff checks and writes. The meal to
// modify is likewise found again by its id.
void TSaisieCompteRepas::SauvegardePersonnel(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie)
{
    TRepasEleve *modifie = m_mode == 1 ? compte.Repas->FindById(m_repasModifie) : nullptr;
    if (m_mode == 1 && !modifie) {
        ShowWarning(kSaisieCptRepasChoisirRepas);
        return;
    }
    int quantite = 1;
    // The quantity matters only when adding. The check returns the reason for a refusal, or an
    // empty text when the number is accepted and stored in quantite.
    if (m_mode == 0)
        if (const QString refus = ControleQuantiteRepasPersonnel(edQuantite->text(), &quantite); !refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
    if (!VerifieSaisieRepasPersonnel(compte, saisie))
        return;
    if (m_mode == 0) {
        // One entry may give several meals; the last of them is the row selected.
        if (const QList<TRepasEleve *> faits = AjouteRepasPersonnelSaisi(compte, saisie, quantite); !faits.isEmpty())
            Classe(faits.last());
    } else if (const TRepasSaisi fait = ModifieRepasPersonnelSaisi(compte, saisie, modifie); fait.Repas) {
        Classe(fait.Repas);
        m_fenetre.panModeAjout->hide();
    }
}

void TSaisieCompteRepas::SupprimeRepas()
{
    const TCompteSaisieRepas compte = Compte();
    const bool supprime = compte.Personnel ? SupprimeRepasPersonnelSaisi(compte, m_fenetre.RepasSelectionne())
                                           : SupprimeRepasSaisi(compte, m_fenetre.RepasSelectionne());
    if (!supprime)
        return;
    // Tested after the deletion: if the meal open in the panel is the one that went, the panel
    // closes, as saving could no longer find it. Deleting another meal leaves the modification
    // open.
    if (m_mode == 1 && compte.Repas && !compte.Repas->FindById(m_repasModifie))
        m_fenetre.panModeAjout->hide();
    // The tree and balances are refreshed without Classe, as no row is left to select.
    m_fenetre.ConstruitArbre();
    m_fenetre.AfficheSoldes();
}

void TSaisieCompteRepas::Classe(TRepasEleve *repas)
{
    // The tree is built again from the pupil's meals: the row lands under
    // the month of its day, August and September of the next year included.
    m_fenetre.ConstruitArbre();
    // Selecting comes after the rebuild, because the row for this meal exists only in the new
    // tree.
    m_fenetre.SelectionneObjet(repas);
    m_fenetre.AfficheSoldes();
}

// Links the four meal commands to the entry panel. The actions are set on the class, so they
// capture nothing and receive the window concerned; De then finds or creates its entry object.
void InstallSaisieCompteRepas()
{
    TFrmCompteRepas::SetActionCompteRepas(TCommandeCompteRepas::AjouterRepas, [](TFrmCompteRepas &f) {
        TSaisieCompteRepas::De(f).OuvreAjoutRepas();
    });
    TFrmCompteRepas::SetActionCompteRepas(TCommandeCompteRepas::ModifierRepas, [](TFrmCompteRepas &f) {
        TSaisieCompteRepas::De(f).OuvreModifRepas();
    });
    TFrmCompteRepas::SetActionCompteRepas(TCommandeCompteRepas::SupprimerRepas, [](TFrmCompteRepas &f) {
        TSaisieCompteRepas::De(f).SupprimeRepas();
    });
    TFrmCompteRepas::SetActionCompteRepas(TCommandeCompteRepas::ImporterReservations, [](TFrmCompteRepas &f) {
        TSaisieCompteRepas::De(f).ImporteReservations();
    });
}
