/*
 * Builds the four meal settings pages: services, holidays, restaurants and kiosk machines. The
 * toolbar's commands arrive as custom events in TPprPage, which sets the mode and calls the
 * matching hook of the page. A page lists objects held by a collection it owns, links each row to
 * its object by a raw pointer, and copies the selected object into a panel that stays read-only
 * until a new or edit command. Saving runs through Ecrit, which turns an exception into a message.
 * Whenever a collection is replaced, its list must be rebuilt before a row's pointer is used
 * again.
 */
#include "meals/ui/PagesParamRepas.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "kiosks/Class_RepasMachine.h"
#include "kiosks/Class_Restaurant.h"
#include "meals/Class_RepasServices.h"
#include "meals/ListesParamRepas.h"
#include "model/school/Class_Conge.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Kept on column 0 of a row by LieObjet and read by Objet; rows without it, such as the headings
// of the machine tree, give a null pointer.
constexpr int kPprRoleObjet = Qt::UserRole + 1;

// For holidays and restaurants the mode decides whether a save changes the selected object, makes
// a new one or does nothing. The services page relies on its current object and on the read-only
// state of its fields instead.
enum class TPprMode { Consultation, Edition, Nouveau };

// What every page shares: the commands of the toolbar and the mode they set.
class TPprPage : public QWidget
{
public:
    explicit TPprPage(QWidget *parent) : QWidget(parent) {}

protected:
    // Empty by default, so a page overrides only the commands it supports and the others do
    // nothing: the services page has no deletion, and the machines page neither creation nor
    // deletion.
    virtual void Nouveau() {}
    virtual void Modifier() {}
    virtual void Supprimer() {}
    virtual void Enregistrer() {}
    virtual void Annuler() {}

    // Qt delivers application-defined events here. The mode is set before the hook runs, because
    // the hooks read it: MontreCalendriers, for one, enables the date fields from it.
    void customEvent(QEvent *event) override
    {
        switch (static_cast<int>(event->type())) {
        case MSG_NOUVEAU:
            m_mode = TPprMode::Nouveau;
            Nouveau();
            break;
        case MSG_MODIFIER:
            m_mode = TPprMode::Edition;
            Modifier();
            break;
        case MSG_SUPPRIMER:
            Supprimer();
            break;
        // The mode is left alone here. A page goes back to Consultation itself once its write has
        // succeeded, so that after a refusal the user can correct the entry and save again.
        case MSG_ENREGISTRER:
            Enregistrer();
            break;
        case MSG_ANNULER:
            m_mode = TPprMode::Consultation;
            Annuler();
            break;
        default:
            QWidget::customEvent(event);
            break;
        }
    }

    // Runs a write; a refusal is shown and false returned.
    static bool Ecrit(const std::function<void()> &ecriture)
    {
        try {
            ecriture();
            // True means that the write ran to its end without an exception. EConvertError is
            // caught before the general Exception so that a badly typed value is shown as an error
            // and the other refusals as warnings.
            return true;
        } catch (const EConvertError &e) {
            ShowError(e.Message());
        } catch (const Exception &e) {
            ShowWarning(e.Message());
        }
        return false;
    }

    static QTreeWidget *NouvelleListe(const QString &nom, const QStringList &colonnes, QWidget *parent)
    {
        auto *liste = new QTreeWidget(parent);
        liste->setObjectName(nom);
        liste->setRootIsDecorated(false);
        liste->setHeaderLabels(colonnes);
        liste->header()->setStretchLastSection(true);
        return liste;
    }

    // The caller must ask for the type that was linked, as the stored number carries none and the
    // cast is not checked. A null row gives null, which lets callers pass currentItem() directly.
    template <class T> static T *Objet(const QTreeWidgetItem *ligne)
    {
        return ligne ? reinterpret_cast<T *>(ligne->data(0, kPprRoleObjet).value<quintptr>()) : nullptr;
    }
    // Stores the address only: the row does not own the object, and deleting the row leaves the
    // object alone.
    template <class T> static void LieObjet(QTreeWidgetItem *ligne, T *objet)
    {
        ligne->setData(0, kPprRoleObjet, QVariant::fromValue(reinterpret_cast<quintptr>(objet)));
    }

    TPprMode m_mode = TPprMode::Consultation;
};

// ---------------------------------------------------------------- services

class TPprPageServices : public TPprPage
{
public:
    // The collection is made once with the page and kept for its whole life, so pointers in rows
    // and in m_courant stay tied to the same set of services.
    explicit TPprPageServices(QWidget *parent)
        : TPprPage(parent), m_services(std::make_unique<TRepasServices>())
    {
        setObjectName(QStringLiteral("tsService"));
        tvService = NouvelleListe(QStringLiteral("tvService"),
                                  {QStringLiteral("N° de service"), QStringLiteral("Libellé")}, this);
        pnlService = new QWidget(this);
        pnlService->setObjectName(QStringLiteral("pnlService"));
        edNumService = new QLineEdit(pnlService);
        edNumService->setObjectName(QStringLiteral("edNumService"));
        InstallKeyFilter(edNumService, FilterNumericKey);
        edLibelleService = new QLineEdit(pnlService);
        edLibelleService->setObjectName(QStringLiteral("edLibelleService"));
        LieAColonne(edLibelleService, QStringLiteral("REPAS_SERVICE"), QStringLiteral("LIBELLE"));
        auto *form = new QFormLayout(pnlService);
        form->addRow(QStringLiteral("N° de service :"), edNumService);
        form->addRow(QStringLiteral("Libellé :"), edLibelleService);
        auto *l = new QHBoxLayout(this);
        l->addWidget(tvService, 1);
        l->addWidget(pnlService, 1);
        // Connected before Remplit, which therefore blocks the tree's signals while it fills it.
        connect(tvService, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *ligne) { tvServiceChange(ligne); });
        Remplit(nullptr);
        SetPanelReadOnly(pnlService, true);
    }

    QTreeWidget *tvService;
    QWidget *pnlService;
    QLineEdit *edNumService;
    QLineEdit *edLibelleService;

protected:
    // m_courant becomes null so that EnregistreService receives no existing service. Dropping the
    // current row makes tvServiceChange run with a null row, which it ignores, so the panel
    // unlocked just after stays open for typing.
    void Nouveau() override
    {
        m_courant = nullptr;
        tvService->setCurrentItem(nullptr);
        SetPanelReadOnly(pnlService, false);
        ClearEditsAndCombos(pnlService);
        edNumService->setFocus();
    }
    // Without a selection the fields stay read-only although the mode is already Edition.
    // Enregistrer tests the fields and not the mode, so a save then writes nothing.
    void Modifier() override
    {
        if (!m_courant) {
            ShowWarning(kSelectionneService);
            return;
        }
        SetPanelReadOnly(pnlService, false);
        edNumService->setFocus();
    }
    void Enregistrer() override
    {
        // Nothing typed since the last save or cancel: nothing to write.
        if (edNumService->isReadOnly())
            return;
        TRepasService *enregistre = nullptr;
        // On a refusal the method leaves before anything is reset: the panel stays open with the
        // typed text and m_courant still names the service being changed.
        if (!Ecrit([&] {
                enregistre =
                    EnregistreService(*m_services, m_courant, edNumService->text(), edLibelleService->text());
            }))
            return;
        m_mode = TPprMode::Consultation;
        // Refilled from the collection so that the saved number and label appear in the list, with
        // the saved service selected.
        Remplit(enregistre);
        SetPanelReadOnly(pnlService, true);
    }
    // Puts back the values of the current service. After a cancelled creation m_courant is null,
    // and Montre empties both fields.
    void Annuler() override
    {
        SetPanelReadOnly(pnlService, true);
        Montre(m_courant);
    }

private:
    void Remplit(TRepasService *selection)
    {
        // Without the blocker, clearing and reselecting would call tvServiceChange during the
        // fill. m_courant and the panel are set by hand after the loop instead.
        const QSignalBlocker bloque(tvService);
        tvService->clear();
        for (int i = 0; i < m_services->Count(); ++i) {
            TRepasService *s = m_services->GetItem(i);
            auto *ligne = new QTreeWidgetItem(tvService, {QString::number(s->NUMERO_SERVICE), s->LIBELLE});
            LieObjet(ligne, s);
            if (s == selection)
                tvService->setCurrentItem(ligne);
        }
        m_courant = selection;
        Montre(selection);
    }
    void Montre(const TRepasService *s)
    {
        edNumService->setText(s ? QString::number(s->NUMERO_SERVICE) : QString());
        edLibelleService->setText(s ? s->LIBELLE : QString());
    }
    // Choosing another row locks the panel again and replaces what was typed with the values of
    // that row. A null row, from Nouveau or an emptied list, changes nothing.
    void tvServiceChange(QTreeWidgetItem *ligne)
    {
        if (!ligne)
            return;
        SetPanelReadOnly(pnlService, true);
        m_courant = Objet<TRepasService>(ligne);
        Montre(m_courant);
    }

    std::unique_ptr<TRepasServices> m_services;
    TRepasService *m_courant = nullptr;
};

// ---------------------------------------------------------------- holidays

class TPprPageConges : public TPprPage
{
public:
    // The holidays are those of the given school year, loaded once; the page keeps this collection
    // until it is destroyed.
    TPprPageConges(int annee, QWidget *parent) : TPprPage(parent), m_conges(std::make_unique<TConges>(annee))
    {
        setObjectName(QStringLiteral("tsConge"));
        lstConge = NouvelleListe(QStringLiteral("lstConge"),
                                 {QStringLiteral("Intitulé du congé"), QStringLiteral("Date de début"),
                                  QStringLiteral("Date de fin")},
                                 this);
        pnlConge = new QWidget(this);
        pnlConge->setObjectName(QStringLiteral("pnlConge"));
        rbCongeSingle = new QRadioButton(QStringLiteral("En date du :"), pnlConge);
        rbCongeSingle->setObjectName(QStringLiteral("rbCongeSingle"));
        rbCongeMulti = new QRadioButton(QStringLiteral("Pour la période du :"), pnlConge);
        rbCongeMulti->setObjectName(QStringLiteral("rbCongeMulti"));
        // NouveauCalendrier gives the date field pnlConge as its parent, so the panel must exist
        // before these calls.
        dtpDate = NouveauCalendrier(QStringLiteral("dtpDate"));
        dtpDebut = NouveauCalendrier(QStringLiteral("dtpDebut"));
        dtpFin = NouveauCalendrier(QStringLiteral("dtpFin"));
        lblAu = new QLabel(QStringLiteral("au"), pnlConge);
        cmbNiveau = new QComboBox(pnlConge);
        cmbNiveau->setObjectName(QStringLiteral("cmbNiveau"));
        cmbNiveau->addItem(QStringLiteral("Toute l'école"));
        edIntituleConge = new QLineEdit(pnlConge);
        edIntituleConge->setObjectName(QStringLiteral("edIntituleConge"));
        LieAColonne(edIntituleConge, QStringLiteral("CONGES"), QStringLiteral("LIBELLE"));

        auto *grille = new QGridLayout(pnlConge);
        grille->addWidget(rbCongeSingle, 0, 0);
        grille->addWidget(dtpDate, 0, 1);
        grille->addWidget(rbCongeMulti, 1, 0);
        grille->addWidget(dtpDebut, 1, 1);
        grille->addWidget(lblAu, 1, 2);
        grille->addWidget(dtpFin, 1, 3);
        grille->addWidget(new QLabel(QStringLiteral("Niveau :"), pnlConge), 2, 0);
        grille->addWidget(cmbNiveau, 2, 1, 1, 3);
        grille->addWidget(new QLabel(QStringLiteral("Intitulé du congé :"), pnlConge), 3, 0);
        grille->addWidget(edIntituleConge, 3, 1, 1, 3);
        grille->setRowStretch(4, 1);
        auto *l = new QVBoxLayout(this);
        l->addWidget(lstConge, 1);
        l->addWidget(pnlConge);

        connect(lstConge, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *ligne) { lstCongeChange(ligne); });
        connect(rbCongeSingle, &QRadioButton::toggled, this, [this] { MontreCalendriers(); });
        connect(rbCongeMulti, &QRadioButton::toggled, this, [this] { MontreCalendriers(); });
        // Set after the two connections, so that toggled runs MontreCalendriers and the page opens
        // with the single date showing.
        rbCongeSingle->setChecked(true);
        SetPanelReadOnly(pnlConge, true);
        Remplit(nullptr);
    }

    QTreeWidget *lstConge;
    QWidget *pnlConge;
    QRadioButton *rbCongeSingle;
    QRadioButton *rbCongeMulti;
    QDateEdit *dtpDate;
    QDateEdit *dtpDebut;
    QDateEdit *dtpFin;
    QLabel *lblAu;
    QComboBox *cmbNiveau;
    QLineEdit *edIntituleConge;

protected:
    void Nouveau() override
    {
        const TDateTime aujourdhui = DateOnly(Clock::Now());
        // All three fields start at today, so switching between single day and period before
        // typing still shows a sensible date.
        for (QDateEdit *d : {dtpDate, dtpDebut, dtpFin})
            SetPickerDate(d, aujourdhui.Value());
        SetPanelReadOnly(pnlConge, false);
        edIntituleConge->clear();
        cmbNiveau->setCurrentIndex(0);
        // Called after SetPanelReadOnly, so that it has the last word on which date fields are
        // enabled: with a period chosen, for example, dtpDate is hidden and disabled.
        MontreCalendriers();
        edIntituleConge->setFocus();
    }
    void Modifier() override
    {
        SetPanelReadOnly(pnlConge, false);
        MontreCalendriers();
    }
    void Supprimer() override
    {
        // With no row selected the question is not asked. The row goes only after the deletion has
        // succeeded, so a refusal leaves the list as it was.
        TConge *c = Selection();
        if (!c || !AskConfirmation(kConfirmeEffacementConge))
            return;
        if (Ecrit([&] { SupprimeConge(*m_conges, c); }))
            delete lstConge->currentItem();
    }
    void Enregistrer() override
    {
        // Nothing is being edited, so the command is ignored. In Edition a missing selection also
        // stops here, as a null `existant` would otherwise ask EnregistreConge for a new holiday.
        if (m_mode == TPprMode::Consultation)
            return;
        TConge *existant = nullptr;
        if (m_mode == TPprMode::Edition) {
            existant = Selection();
            if (!existant)
                return;
        }
        TCongeSaisi saisie;
        // A single day fills only `debut` and leaves `fin` unset; the list and lstCongeChange read
        // a zero DATE_FIN as a one-day holiday.
        if (rbCongeSingle->isChecked()) {
            saisie.debut = TDateTime(PickerDate(dtpDate));
        } else {
            saisie.debut = TDateTime(PickerDate(dtpDebut));
            saisie.fin = TDateTime(PickerDate(dtpFin));
        }
        saisie.libelle = edIntituleConge->text();
        TConge *enregistre = nullptr;
        if (!Ecrit([&] { enregistre = EnregistreConge(*m_conges, existant, saisie); }))
            return;
        Remplit(enregistre);
        m_mode = TPprMode::Consultation;
        SetPanelReadOnly(pnlConge, true);
        // Needed although Remplit may already have run it through the radio buttons: at that
        // moment the mode was still an editing one, and the date fields would stay enabled.
        MontreCalendriers();
    }
    // The mode is already Consultation here, so MontreCalendriers disables the dates, and reading
    // the current row again replaces what was typed. With no current row, the fields keep their
    // text.
    void Annuler() override
    {
        SetPanelReadOnly(pnlConge, true);
        MontreCalendriers();
        lstCongeChange(lstConge->currentItem());
    }

private:
    QDateEdit *NouveauCalendrier(const QString &nom)
    {
        auto *d = new QDateEdit(pnlConge);
        d->setObjectName(nom);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    }
    TConge *Selection() const { return Objet<TConge>(lstConge->currentItem()); }

    // The list in the order of the first days; the panel emptied, then the
    // holiday asked for (the first when none) selected.
    void Remplit(TConge *selection)
    {
        {
            // Signals are blocked only in this inner scope: no row is shown while the list is half
            // built, and selecting a row below reaches lstCongeChange normally.
            const QSignalBlocker bloque(lstConge);
            lstConge->clear();
            edIntituleConge->clear();
            for (TConge *c : CongesParDate(*m_conges)) {
                auto *ligne = new QTreeWidgetItem(
                    lstConge, {c->LIBELLE, FormatDateLong(c->DATE_DEBUT),
                               c->DATE_FIN.IsZero() ? QString() : FormatDateLong(c->DATE_FIN)});
                LieObjet(ligne, c);
            }
        }
        // Starts from the first row, which stays chosen when `selection` is null or not in the
        // list. On an empty list topLevelItem(0) is null, and both calls below accept that.
        QTreeWidgetItem *choisie = lstConge->topLevelItem(0);
        for (int i = 0; i < lstConge->topLevelItemCount(); ++i)
            if (Objet<TConge>(lstConge->topLevelItem(i)) == selection)
                choisie = lstConge->topLevelItem(i);
        lstConge->setCurrentItem(choisie);
        // Called directly as well, so that the panel is filled even if setCurrentItem finds the
        // row already current and sends no signal.
        lstCongeChange(choisie);
    }
    void lstCongeChange(QTreeWidgetItem *ligne)
    {
        const TConge *c = Objet<TConge>(ligne);
        if (!c)
            return;
        // The end date decides which button is set. For one day dtpFin receives the first day too,
        // so switching to a period starts from that day: a holiday on 11 November opens as 11
        // November to 11 November.
        const bool periode = !c->DATE_FIN.IsZero();
        (periode ? rbCongeMulti : rbCongeSingle)->setChecked(true);
        SetPickerDate(dtpDate, c->DATE_DEBUT.Value());
        SetPickerDate(dtpDebut, c->DATE_DEBUT.Value());
        SetPickerDate(dtpFin, (periode ? c->DATE_FIN : c->DATE_DEBUT).Value());
        cmbNiveau->setCurrentIndex(0);
        edIntituleConge->setText(c->LIBELLE);
    }
    // rbCongeSingleClick, rbCongeMultiClick.
    void MontreCalendriers()
    {
        const bool periode = rbCongeMulti->isChecked();
        const bool saisie = m_mode != TPprMode::Consultation;
        dtpDate->setVisible(!periode);
        for (QWidget *w : {static_cast<QWidget *>(dtpDebut), static_cast<QWidget *>(dtpFin),
                           static_cast<QWidget *>(lblAu)})
            w->setVisible(periode);
        dtpDate->setEnabled(saisie && !periode);
        dtpDebut->setEnabled(saisie && periode);
        dtpFin->setEnabled(saisie && periode);
    }

    std::unique_ptr<TConges> m_conges;
};

// ---------------------------------------------------------------- restaurants

class TPprPageRestaurants : public TPprPage
{
public:
    explicit TPprPageRestaurants(QWidget *parent) : TPprPage(parent)
    {
        setObjectName(QStringLiteral("tsRestaurant"));
        lvResto = NouvelleListe(QStringLiteral("lvResto"), {QStringLiteral("Libellé")}, this);
        pnlResto = new QWidget(this);
        pnlResto->setObjectName(QStringLiteral("pnlResto"));
        edLibelleResto = new QLineEdit(pnlResto);
        edLibelleResto->setObjectName(QStringLiteral("edLibelleResto"));
        LieAColonne(edLibelleResto, QStringLiteral("REPAS_BORNE"), QStringLiteral("LIBELLE"));
        auto *form = new QFormLayout(pnlResto);
        form->addRow(QStringLiteral("Libellé :"), edLibelleResto);
        auto *l = new QHBoxLayout(this);
        l->addWidget(lvResto, 1);
        l->addWidget(pnlResto, 1);
        // The label is copied only when the row has a restaurant; when the selection goes away the
        // field keeps its text.
        connect(lvResto, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *ligne) {
            if (const TRestaurant *r = Objet<TRestaurant>(ligne))
                edLibelleResto->setText(r->LIBELLE);
        });
        SetPanelReadOnly(pnlResto, true);
    }

    QTreeWidget *lvResto;
    QWidget *pnlResto;
    QLineEdit *edLibelleResto;

protected:
    // Reads the restaurants again each time the application shows the page. Spontaneous events
    // come from the window system, as when a minimised window is restored, and are skipped so that
    // a text being typed is not replaced.
    void showEvent(QShowEvent *event) override
    {
        TPprPage::showEvent(event);
        if (!event->spontaneous())
            Recharge(Selection() ? Selection()->Id : -1);
    }
    void Nouveau() override
    {
        SetPanelReadOnly(pnlResto, false);
        edLibelleResto->clear();
        edLibelleResto->setFocus();
    }
    void Modifier() override { SetPanelReadOnly(pnlResto, false); }
    void Supprimer() override
    {
        TRestaurant *r = Selection();
        if (!r)
            return;
        // Checked before the confirmation, so the user is not asked about a deletion that will be
        // refused.
        if (RestaurantUtilise(r->Id)) {
            ShowWarning(kRestaurantUtilise);
            return;
        }
        if (!AskConfirmation(kConfirmeEffacementRestaurant))
            return;
        // Copied now, since `r` must not be used once DeleteRestaurant has been called and the
        // failure path still needs the id.
        const int id = r->Id;
        if (Ecrit([&] {
                m_restaurants->DeleteRestaurant(r);
                m_restaurants->Save();
            })) {
            delete lvResto->currentItem();
            return;
        }
        // The deletion was already made in the collection when the save failed, so everything is
        // read again and the restaurant is selected once more if it is still stored.
        Recharge(id);
    }
    void Enregistrer() override
    {
        if (m_mode == TPprMode::Consultation)
            return;
        // Null stands for a creation in Nouveau and for a missing selection in Edition; the next
        // test tells them apart and stops the second.
        TRestaurant *r = m_mode == TPprMode::Edition ? Selection() : nullptr;
        if (m_mode == TPprMode::Edition && !r)
            return;
        const bool nouveau = !r;
        if (nouveau)
            r = new TRestaurant;
        r->LIBELLE = edLibelleResto->text();
        // Called for a new restaurant and for a changed one alike; the save that follows is what
        // writes it.
        m_restaurants->AddRestaurant(r);
        if (!Ecrit([&] { m_restaurants->Save(); })) {
            // The list shows again what is stored; the panel keeps the text.
            const QString tape = edLibelleResto->text();
            Recharge(nouveau ? -1 : r->Id);
            edLibelleResto->setText(tape);
            return;
        }
        m_mode = TPprMode::Consultation;
        SetPanelReadOnly(pnlResto, true);
        // Rebuilds the list from the same collection, without reading it again; the id is taken
        // after the save and not before.
        Remplit(r->Id);
    }
    void Annuler() override
    {
        SetPanelReadOnly(pnlResto, true);
        if (const TRestaurant *r = Selection())
            edLibelleResto->setText(r->LIBELLE);
    }

private:
    TRestaurant *Selection() const { return Objet<TRestaurant>(lvResto->currentItem()); }
    void Recharge(int selection)
    {
        // The rows still point into the old collection until Remplit clears them, so nothing may
        // read the selection between these two lines.
        m_restaurants = std::make_unique<TAllRestaurant>();
        Remplit(selection);
    }
    void Remplit(int selection)
    {
        const QSignalBlocker bloque(lvResto);
        lvResto->clear();
        for (int i = 0; i < m_restaurants->Count(); ++i) {
            TRestaurant *r = m_restaurants->GetRestaurant(i);
            auto *ligne = new QTreeWidgetItem(lvResto, {r->LIBELLE});
            LieObjet(ligne, r);
            if (r->Id == selection) {
                // The tree's signals are blocked, so the field is filled here and not by the
                // currentItemChanged handler.
                lvResto->setCurrentItem(ligne);
                edLibelleResto->setText(r->LIBELLE);
            }
        }
    }

    // Made with the page so that it is never null, then replaced at each Recharge. The constructor
    // does not fill the list: the rows appear at the first show.
    std::unique_ptr<TAllRestaurant> m_restaurants = std::make_unique<TAllRestaurant>();
};

// ---------------------------------------------------------------- kiosk machines

class TPprPageMachines : public TPprPage
{
public:
    // Builds three groups: the general information, the reservation kiosk's settings and the touch
    // till's. tvBorneChange later decides which are visible for the selected machine; the machines
    // themselves are not read until the page is shown.
    explicit TPprPageMachines(QWidget *parent) : TPprPage(parent)
    {
        setObjectName(QStringLiteral("tsBorne"));
        tvBorne = new QTreeWidget(this);
        tvBorne->setObjectName(QStringLiteral("tvBorne"));
        tvBorne->setHeaderHidden(true);

        gbInformations =
            NouveauGroupe(QStringLiteral("gbInformations"), QStringLiteral("Informations générales"));
        lblAdresseMac = NouvelleValeur(QStringLiteral("lblAdresseMac"));
        lblVersionQuio = NouvelleValeur(QStringLiteral("lblVersionQuio"));
        lblNomMachine = NouvelleValeur(QStringLiteral("lblNomMachine"));
        edSurnom = NouvelleSaisie(gbInformations, QStringLiteral("edSurnom"), 0);
        edLocalisation = NouvelleSaisie(gbInformations, QStringLiteral("edLocalisation"), 0);
        // The kiosk's screen shows 16 characters of each.
        LieAColonne(edSurnom, QStringLiteral("REPAS_MACHINE"), QStringLiteral("SURNOM_MACHINE"), 16);
        LieAColonne(edLocalisation, QStringLiteral("REPAS_MACHINE"), QStringLiteral("LOCALISATION"), 16);
        EnMajuscules(edSurnom);
        EnMajuscules(edLocalisation);
        auto *fi = new QFormLayout(gbInformations);
        fi->addRow(QStringLiteral("Adresse Mac :"), lblAdresseMac);
        fi->addRow(QStringLiteral("Version d'Quio :"), lblVersionQuio);
        fi->addRow(QStringLiteral("Nom de la machine :"), lblNomMachine);
        fi->addRow(QStringLiteral("Surnom de la machine :"), edSurnom);
        fi->addRow(QStringLiteral("Localisation :"), edLocalisation);

        gbBorne = NouveauGroupe(QStringLiteral("gbBorne"), QStringLiteral("Paramétrages"));
        cmbResto1 = NouveauChoix(gbBorne, QStringLiteral("cmbResto1"));
        cbSandwichOnly =
            NouvelleCase(gbBorne, QStringLiteral("cbSandwichOnly"), QStringLiteral("Sandwich uniquement"));
        cbMultiSupplement = NouvelleCase(gbBorne, QStringLiteral("cbMultiSupplement"),
                                         QStringLiteral("Prendre plusieurs suppléments "));
        cbBtnWindows =
            NouvelleCase(gbBorne, QStringLiteral("cbBtnWindows"), QStringLiteral("Affiche bouton windows"));
        edTailleSupp = NouvelleSaisie(gbBorne, QStringLiteral("edTailleSupp"), 3);
        InstallKeyFilter(edTailleSupp, FilterNumericKey);
        cbMultiRepas = NouvelleCase(gbBorne, QStringLiteral("cbMultiRepas"),
                                    QStringLiteral("Prendre plusieurs repas complet"));
        auto *fb = new QFormLayout(gbBorne);
        fb->addRow(QStringLiteral("Restaurant :"), cmbResto1);
        fb->addRow(cbSandwichOnly);
        fb->addRow(cbMultiSupplement);
        fb->addRow(cbBtnWindows);
        auto *taille = new QHBoxLayout;
        taille->addWidget(edTailleSupp);
        taille->addWidget(new QLabel(QStringLiteral("Taille 160 par défaut"), gbBorne));
        fb->addRow(QStringLiteral("Taille des boutons suppléments :"), taille);
        fb->addRow(cbMultiRepas);

        gbCaisse = NouveauGroupe(QStringLiteral("gbCaisse"), QStringLiteral("Paramétrages"));
        cmbResto2 = NouveauChoix(gbCaisse, QStringLiteral("cmbResto2"));
        cbBtnAndroid = NouvelleCase(gbCaisse, QStringLiteral("cbBtnAndroid"),
                                    QStringLiteral("Affichage des boutons scanner Android"));
        cbBtnCommandeJour = NouvelleCase(gbCaisse, QStringLiteral("cbBtnCommandeJour"),
                                         QStringLiteral("Affichage du boutons \"commande du jour\""));
        cbMultiRepasDIrect = NouvelleCase(gbCaisse, QStringLiteral("cbMultiRepasDIrect"),
                                          QStringLiteral("Prendre plusieurs repas"));
        cbTicket = NouvelleCase(gbCaisse, QStringLiteral("cbTicket"),
                                QStringLiteral("Activation du ticket de caisse"));
        cbAchatExterne = NouvelleCase(gbCaisse, QStringLiteral("cbAchatExterne"),
                                      QStringLiteral("Vendre a des personnes exterieurs à l'école"));
        cbModeReseau =
            NouvelleCase(gbCaisse, QStringLiteral("cbModeReseau"), QStringLiteral("Mode en réseau"));
        cbMultiReception = NouvelleCase(gbCaisse, QStringLiteral("cbMultiReception"),
                                        QStringLiteral("Gestion de la multi-réception"));
        auto *fc = new QFormLayout(gbCaisse);
        fc->addRow(QStringLiteral("Restaurant :"), cmbResto2);
        for (QCheckBox *c : {cbBtnAndroid, cbBtnCommandeJour, cbMultiRepasDIrect, cbTicket, cbAchatExterne,
                             cbModeReseau, cbMultiReception})
            fc->addRow(c);
        gbCaisse->hide();

        auto *droite = new QVBoxLayout;
        droite->addWidget(gbInformations);
        droite->addWidget(gbBorne);
        droite->addWidget(gbCaisse);
        droite->addStretch(1);
        auto *l = new QHBoxLayout(this);
        l->addWidget(tvBorne, 1);
        l->addLayout(droite, 1);

        connect(tvBorne, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *noeud) { tvBorneChange(noeud); });
        LectureSeule(true);
    }

    QTreeWidget *tvBorne;
    QGroupBox *gbInformations;
    QLabel *lblAdresseMac;
    QLabel *lblVersionQuio;
    QLabel *lblNomMachine;
    QLineEdit *edSurnom;
    QLineEdit *edLocalisation;
    QGroupBox *gbBorne;
    QComboBox *cmbResto1;
    QCheckBox *cbSandwichOnly;
    QCheckBox *cbMultiSupplement;
    QCheckBox *cbBtnWindows;
    QLineEdit *edTailleSupp;
    QCheckBox *cbMultiRepas;
    QGroupBox *gbCaisse;
    QComboBox *cmbResto2;
    QCheckBox *cbBtnAndroid;
    QCheckBox *cbBtnCommandeJour;
    QCheckBox *cbMultiRepasDIrect;
    QCheckBox *cbTicket;
    QCheckBox *cbAchatExterne;
    QCheckBox *cbModeReseau;
    QCheckBox *cbMultiReception;

protected:
    // Reads machines and restaurants again when the application shows the page, but not when the
    // window system merely restores the window, which would drop the selection in the tree.
    void showEvent(QShowEvent *event) override
    {
        TPprPage::showEvent(event);
        if (!event->spontaneous())
            Recharge();
    }
    void Modifier() override { LectureSeule(false); }
    void Annuler() override { LectureSeule(true); }
    void Enregistrer() override
    {
        LectureSeule(true);
        // A heading has no machine linked to it, nor does an empty selection, so there is nothing
        // to save for either.
        TRepasMachine *m = Objet<TRepasMachine>(tvBorne->currentItem());
        if (!m)
            return;
        // The typed size is converted before a field of the machine is changed, so a refused value
        // leaves the object untouched. For the touch till the size is not read at all and the
        // stored one stays.
        int taille = m->TAILLE_BTN_SUPP;
        if (m->TYPE_BORNE == kBorneReservation &&
            !Ecrit([&] { taille = TailleBoutonsSaisie(edTailleSupp->text()); }))
            return;
        // Recharge replaces the collection `m` belongs to, so the id is what finds the machine
        // again afterwards.
        const int id = m->Id;
        if (m->TYPE_BORNE == kBorneReservation) {
            m->RESTAURANT_ID = cmbResto1->currentData().toInt();
            m->ONLY_SANDWICH = cbSandwichOnly->isChecked();
            m->MULTI_SUPPLEMENT = cbMultiSupplement->isChecked();
            m->ACTIVE_BOUTON_WINDOWS = cbBtnWindows->isChecked();
            m->TAILLE_BTN_SUPP = taille;
            m->MULTI_REPAS_RESERVATION = cbMultiRepas->isChecked();
        } else {
            // Only these three settings are written for the touch till, besides the name and place
            // below. The other boxes of its group are filled on display but never copied back.
            m->RESTAURANT_ID = cmbResto2->currentData().toInt();
            m->SCAN_ANDROID = cbBtnAndroid->isChecked();
            m->AFFICHE_BOUTON_COMMANDE_JOUR = cbBtnCommandeJour->isChecked();
        }
        m->SURNOM_MACHINE = edSurnom->text();
        m->LOCALISATION = edLocalisation->text();
        m_machines->AddMachine(m);
        // The result is ignored on purpose of the two lines after it: a refusal has already been
        // shown by Ecrit, and reading again discards the changes left in memory.
        Ecrit([&] { m_machines->Save(); });
        // Read again either way: the tree shows what is stored.
        Recharge();
        Selectionne(id);
    }

private:
    QGroupBox *NouveauGroupe(const QString &nom, const QString &titre)
    {
        auto *g = new QGroupBox(titre, this);
        g->setObjectName(nom);
        return g;
    }
    QLabel *NouvelleValeur(const QString &nom)
    {
        auto *l = new QLabel(gbInformations);
        l->setObjectName(nom);
        return l;
    }
    // A length of 0 keeps the field's own limit. The button size passes 3, so 160 fits and a
    // fourth digit cannot be typed.
    static QLineEdit *NouvelleSaisie(QWidget *parent, const QString &nom, int longueur)
    {
        auto *e = new QLineEdit(parent);
        e->setObjectName(nom);
        if (longueur > 0)
            e->setMaxLength(longueur);
        return e;
    }
    // Kept in capitals, as the kiosk shows them.
    static void EnMajuscules(QLineEdit *e)
    {
        // textEdited is sent for typing and not for setText, so the handler does not call itself.
        // setText moves the cursor to the end, hence the restore: typing b between A and C gives
        // ABC with the cursor back at 2, not 3.
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &texte) {
            const int pos = e->cursorPosition();
            e->setText(texte.toUpper());
            e->setCursorPosition(pos);
        });
    }
    static QCheckBox *NouvelleCase(QWidget *parent, const QString &nom, const QString &texte)
    {
        auto *c = new QCheckBox(texte, parent);
        c->setObjectName(nom);
        return c;
    }
    static QComboBox *NouveauChoix(QWidget *parent, const QString &nom)
    {
        auto *c = new QComboBox(parent);
        c->setObjectName(nom);
        return c;
    }

    void LectureSeule(bool lectureSeule)
    {
        for (QGroupBox *g : {gbInformations, gbBorne, gbCaisse})
            SetPanelReadOnly(g, lectureSeule);
    }

    // Replaces both collections, then rebuilds the tree and the two restaurant choices that depend
    // on them. No machine is selected afterwards; a caller that wants one calls Selectionne.
    void Recharge()
    {
        m_machines = std::make_unique<TRepasMachines>();
        m_restaurants = std::make_unique<TAllRestaurant>();
        for (QLabel *l : {lblAdresseMac, lblVersionQuio, lblNomMachine})
            l->clear();
        {
            // Clearing the tree would otherwise send currentItemChanged while rows still point
            // into the collection just replaced.
            const QSignalBlocker bloque(tvBorne);
            tvBorne->clear();
            QList<TMachineLigne> lignes;
            for (int i = 0; i < m_machines->Count(); ++i) {
                const TRepasMachine *m = m_machines->GetMachine(i);
                // The first value is the machine's index in the collection, not its database Id.
                // It travels through MachinesDuType as ligne.id and leads back to the object with
                // GetMachine.
                lignes.append({i, m->TYPE_BORNE, m->NOM_MACHINE, m->SURNOM_MACHINE});
            }
            // The int() casts give both pairs the same type, which the braced list needs. The
            // order here is the order of the headings, and a heading appears even when it has no
            // machine.
            for (const auto &[type, titre] : {std::pair{int(kBorneReservation), "Borne de réservation"},
                                              std::pair{int(kCaisseTactile), "Caisse tactile"}}) {
                auto *haut = new QTreeWidgetItem(tvBorne, {QString::fromUtf8(titre)});
                QFont gras = haut->font(0);
                gras.setBold(true);
                haut->setFont(0, gras);
                for (const TMachineLigne &ligne : MachinesDuType(lignes, type)) {
                    auto *noeud = new QTreeWidgetItem(haut, {LibelleMachine(ligne)});
                    LieObjet(noeud, m_machines->GetMachine(ligne.id));
                }
                haut->setExpanded(true);
            }
        }
        for (QComboBox *c : {cmbResto1, cmbResto2}) {
            c->clear();
            // Entry 0 carries the value 0 for no restaurant. It must stay first, because
            // tvBorneChange falls back on index 0.
            c->addItem(QStringLiteral("Non défini"), 0);
            for (int i = 0; i < m_restaurants->Count(); ++i)
                c->addItem(m_restaurants->GetRestaurant(i)->LIBELLE, m_restaurants->GetRestaurant(i)->Id);
        }
    }

    // Signals are not blocked here, so making the row current runs tvBorneChange and fills the
    // panel. If the machine is no longer stored, nothing is selected.
    void Selectionne(int id)
    {
        for (QTreeWidgetItemIterator it(tvBorne); *it; ++it)
            if (const TRepasMachine *m = Objet<TRepasMachine>(*it); m && m->Id == id)
                tvBorne->setCurrentItem(*it);
    }

    // Locks the fields and copies the machine into them. A heading is ignored, and the panel then
    // keeps the machine shown before.
    void tvBorneChange(QTreeWidgetItem *noeud)
    {
        const TRepasMachine *m = Objet<TRepasMachine>(noeud);
        if (!m)
            return;
        LectureSeule(true);
        lblAdresseMac->setText(m->ADRESSE_MAC);
        lblVersionQuio->setText(m->VERSION_QUIO);
        lblNomMachine->setText(m->NOM_MACHINE);
        edSurnom->setText(m->SURNOM_MACHINE);
        edLocalisation->setText(m->LOCALISATION);
        // Both groups are filled whatever the type and even when hidden, because Enregistrer reads
        // its values from these fields; skipping a hidden one would save the values of the machine
        // shown before.
        for (QComboBox *c : {cmbResto1, cmbResto2}) {
            // findData gives -1 for an unknown id. With the entries 0, 3 and 7, restaurant 7 is at
            // index 2, while 9 is not found and shows the first entry.
            const int at = c->findData(m->RESTAURANT_ID);
            c->setCurrentIndex(at > 0 ? at : 0);
        }
        cbSandwichOnly->setChecked(m->ONLY_SANDWICH);
        cbMultiSupplement->setChecked(m->MULTI_SUPPLEMENT);
        cbBtnWindows->setChecked(m->ACTIVE_BOUTON_WINDOWS);
        edTailleSupp->setText(TailleBoutonsAffichee(m->TAILLE_BTN_SUPP));
        cbMultiRepas->setChecked(m->MULTI_REPAS_RESERVATION);
        cbBtnAndroid->setChecked(m->SCAN_ANDROID);
        cbBtnCommandeJour->setChecked(m->AFFICHE_BOUTON_COMMANDE_JOUR);
        cbMultiRepasDIrect->setChecked(m->MULTIPLE_REPAS);
        cbTicket->setChecked(m->PUSH_BTN_MULTI_REPAS);
        cbAchatExterne->setChecked(m->ACHAT_PERSONNE_EXTERNE);
        cbModeReseau->setChecked(m->MODE_RESEAU);
        cbMultiReception->setChecked(m->MULTI_RECEPTION_RESERVATION);
        // The reservation kiosk's settings are for the maintenance; the
        // touch till's are kept by the till itself.
        gbBorne->setVisible(m->TYPE_BORNE == kBorneReservation && GlobalParams.ModeMaintenance);
        gbCaisse->hide();
    }

    // Read each time the page is shown.
    std::unique_ptr<TRepasMachines> m_machines;
    std::unique_ptr<TAllRestaurant> m_restaurants;
};

} // namespace

// Makes a new page at each call; with a parent, Qt deletes the page along with it, otherwise the
// caller must. The result is null for a value outside the four cases.
QWidget *CreePageParamRepas(TPageParamRepas page, TEcole *ecole, QWidget *parent)
{
    switch (page) {
    case TPageParamRepas::Services:
        return new TPprPageServices(parent);
    case TPageParamRepas::Conges:
        // The global year comes first, then the school's, then 0: with ANNEE at 2023 the school is
        // not looked at, and with ANNEE at 0 and no school the page receives 0. `ecole` may
        // therefore be null.
        return new TPprPageConges(GlobalParams.ANNEE > 0 ? GlobalParams.ANNEE
                                  : ecole                ? ecole->AnneeScolaire
                                                         : 0,
                                  parent);
    case TPageParamRepas::Restaurants:
        return new TPprPageRestaurants(parent);
    case TPageParamRepas::Machines:
        return new TPprPageMachines(parent);
    }
    return nullptr;
}
