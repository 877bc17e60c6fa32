/*
 * Lists the meal types of the school year on display and lets the user add, change, withdraw and
 * restore them. Init supplies the year; the list is loaded on the first show, and again by each
 * Init after that. Rows hold type ids, looked up in the year's own catalogue whenever a type is
 * needed. Adding and changing go through a wizard that reopens until the entry is saved or given
 * up, after which the list is rebuilt and the catalogue is sent to the platform.
 */
#include "meals/ui/Frm_ListeTypeRepas.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "meals/CatalogueRepas.h"
#include "meals/Class_TypesRepas.h"
#include "meals/ui/Frm_AssistantRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagListeTypeRepas = 0;
// Per-row data kept on column 0: the type's id, then its withdrawn flag.
constexpr int kListeTypeRepasRoleId = Qt::UserRole;
constexpr int kListeTypeRepasRoleSupprime = Qt::UserRole + 1;

// Warns on refusal, so the commands that call it simply return.
bool ListeTypeRepasDroit()
{
    if (PeutEcrire(TDroitEcriture{.Module = ModuleDroit::Repas}))
        return true;
    ShowWarning(kRefusDroit);
    return false;
}

} // namespace

TFrmListeTypeRepas::TFrmListeTypeRepas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmListeTypeRepas"));
    setWindowTitle(QStringLiteral("Gestionnaire de repas"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Gestionnaire de repas"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont grand = lblTitre->font();
    grand.setPointSize(grand.pointSize() + 4);
    grand.setBold(true);
    lblTitre->setFont(grand);
    racine->addWidget(lblTitre);

    barOutils = new QToolBar(this);
    barOutils->setObjectName(QStringLiteral("barOutils"));
    barOutils->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Builds one toolbar command: the object name is plain Latin-1, the caption UTF-8 because of
    // its accents. The member pointer is captured by value, since the connection outlives this
    // helper call.
    auto action = [this](const char *nom, const char *texte, void (TFrmListeTypeRepas::*slot)()) {
        QAction *a = barOutils->addAction(QString::fromUtf8(texte));
        a->setObjectName(QString::fromLatin1(nom));
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    btnAjout = action("btnAjout", "Ajouter un type repas", &TFrmListeTypeRepas::btnAjoutClick);
    btnModifier = action("btnModifier", "Modifier un type de repas", &TFrmListeTypeRepas::btnModifierClick);
    btnSuppression = action("btnSuppression", "Supprimer un type de repas", &TFrmListeTypeRepas::btnSuppressionClick);
    btnRestaurer = action("btnRestaurer", "Restaurer ce repas", &TFrmListeTypeRepas::btnRestaurerClick);
    barOutils->addSeparator();
    btnAfficheSupprimer =
        action("btnAfficheSupprimer", "Afficher les repas supprimé", &TFrmListeTypeRepas::btnAfficheSupprimerClick);
    btnAfficheSupprimer->setCheckable(true);
    // Appears only while a withdrawn type is the current row; tvTypeRepasChange decides.
    btnRestaurer->setVisible(false);
    racine->addWidget(barOutils);

    tvTypeRepas = new QTreeWidget(this);
    tvTypeRepas->setObjectName(QStringLiteral("tvTypeRepas"));
    tvTypeRepas->setRootIsDecorated(false);
    tvTypeRepas->setAlternatingRowColors(true);
    tvTypeRepas->header()->setStretchLastSection(false);
    tvTypeRepas->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(tvTypeRepas, &QTreeWidget::currentItemChanged, this, [this] { tvTypeRepasChange(); });
    connect(tvTypeRepas, &QTreeWidget::itemDoubleClicked, this, [this] { btnModifierClick(); });
    racine->addWidget(tvTypeRepas, 1);
}

void TFrmListeTypeRepas::Init(TEcole *ecole)
{
    m_ecole = ecole;
    // Before the first show the year is just stored and showEvent does the loading. A window shown
    // without a year has loaded nothing, and is filled here once one arrives.
    if (m_montre)
        FormShow();
}

void TFrmListeTypeRepas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

void TFrmListeTypeRepas::customEvent(QEvent *event)
{
    // Another year shown: its own catalogue.
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        auto *main = qobject_cast<TFrmMain *>(window());
        // If the top-level window is not the main window, the year already held is kept.
        m_ecole = main ? main->Ecole() : m_ecole;
        // RemplitListe looks up the current row's id to restore the selection. By now m_ecole is
        // the new year, where an id from the old one could match an unrelated type, so the
        // selection is dropped first.
        tvTypeRepas->setCurrentItem(nullptr);
        RemplitListe();
        return;
    }
    QWidget::customEvent(event);
}

void TFrmListeTypeRepas::FormShow()
{
    if (!m_ecole)
        return;
    // setChecked does not emit triggered, so the toggle's own handler stays silent and the list is
    // filled once, by the call below.
    btnAfficheSupprimer->setChecked(false);
    tvTypeRepas->setCurrentItem(nullptr);
    RemplitListe();
    // True only when pricing is switched on and no rule is chosen: FLG_TARIF set with REGL_TARIF
    // at 0. With FLG_TARIF off, REGL_TARIF does not matter and the three buttons stay enabled.
    const bool sansRegle = GlobalParams.FLG_TARIF && GlobalParams.REGL_TARIF == 0;
    btnAjout->setEnabled(!sansRegle);
    btnModifier->setEnabled(!sansRegle);
    btnSuppression->setEnabled(!sansRegle);
    if (sansRegle)
        ShowWarning(QStringLiteral("Aucune règle tarifaire n'est appliquée."));
    // A list the platform refused earlier goes again; without an engine the
    // user was told at the change.
    if (CatalogueRepasAEnvoyer() && SynchronisationPlateformeInstallee())
        EnvoieCatalogue();
}

void TFrmListeTypeRepas::EnvoieCatalogue()
{
    // An empty message means there is nothing to tell the user. The callers have already checked
    // that m_ecole is set.
    const QString message = MessageEnvoiCatalogue(EnvoieCatalogueRepas(m_ecole));
    if (!message.isEmpty())
        ShowWarning(message);
}

void TFrmListeTypeRepas::RemplitListe()
{
    // Taken before clear(), because the selection is known only through the current row. The
    // pointer leads into the catalogue, so it survives the loss of the rows.
    const TTypeRepas *courant = TypeSelectionne();
    tvTypeRepas->clear();
    // The same column list produces the titles and the cells, which keeps them aligned whatever
    // the two settings add or remove.
    const auto colonnes = ColonnesCatalogueRepas(GlobalParams.FLG_TARIF, GlobalParams.REPAS_EXTE);
    QStringList titres;
    for (const auto &c : colonnes)
        titres << c.Titre;
    // Done before the year is tested, so a window without a year still shows its headers over an
    // empty list.
    tvTypeRepas->setColumnCount(int(titres.size()));
    tvTypeRepas->setHeaderLabels(titres);
    if (!m_ecole)
        return;
    for (TTypeRepas *type : TypesCatalogueRepas(*m_ecole->GetTypesRepas(), btnAfficheSupprimer->isChecked())) {
        auto *item = new QTreeWidgetItem(tvTypeRepas, CellulesCatalogueRepas(*type, colonnes));
        item->setData(0, kListeTypeRepasRoleId, type->Id);
        item->setData(0, kListeTypeRepasRoleSupprime, type->FLG_OBSOLETE);
        for (int c = 1; c < int(colonnes.size()); ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (type->FLG_OBSOLETE) {
            // The withdrawn marker: struck out and greyed.
            for (int c = 0; c < int(colonnes.size()); ++c) {
                QFont f = item->font(c);
                f.setStrikeOut(true);
                item->setFont(c, f);
                item->setForeground(c, QBrush(Qt::gray));
            }
        }
    }
    // Set again at each fill because the number of columns can change. The first takes the spare
    // width, which works because the constructor turned off stretching of the last one.
    tvTypeRepas->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < int(colonnes.size()); ++c)
        tvTypeRepas->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    Selectionne(courant);
}

TTypeRepas *TFrmListeTypeRepas::TypeSelectionne() const
{
    const QTreeWidgetItem *item = tvTypeRepas->currentItem();
    if (!item || !m_ecole)
        return nullptr;
    // Looked up by id on each call rather than kept as a pointer, so the answer comes from the
    // year now held.
    return m_ecole->GetTypesRepas()->FindById(item->data(0, kListeTypeRepasRoleId).toInt());
}

void TFrmListeTypeRepas::Selectionne(const TTypeRepas *type)
{
    QTreeWidgetItem *trouve = nullptr;
    // A null type skips the loop. A type that has no row, such as a withdrawn one while those are
    // hidden, also ends with no current row.
    for (int i = 0; type && i < tvTypeRepas->topLevelItemCount(); ++i)
        if (tvTypeRepas->topLevelItem(i)->data(0, kListeTypeRepasRoleId).toInt() == type->Id)
            trouve = tvTypeRepas->topLevelItem(i);
    tvTypeRepas->setCurrentItem(trouve);
    // Called directly because setCurrentItem sends no signal when the current row does not change,
    // for instance from none to none after a refill. The restore button would then keep its old
    // state.
    tvTypeRepasChange();
}

void TFrmListeTypeRepas::tvTypeRepasChange()
{
    const TTypeRepas *type = TypeSelectionne();
    btnRestaurer->setVisible(type && type->FLG_OBSOLETE);
}

void TFrmListeTypeRepas::btnAfficheSupprimerClick()
{
    // Qt flips the check mark before it emits triggered, so the refill already reads the new
    // state.
    RemplitListe();
}

// A null `type` creates a new one, otherwise the given type is changed. Returns the saved type, or
// null after a cancel or a refused right. m_ecole must be set, as the callers ensure.
TTypeRepas *TFrmListeTypeRepas::OuvreAssistant(const QString &titre, TTypeRepas *type, TSaisieTypeRepas saisie)
{
    for (;;) {
        // Each turn opens a new wizard filled from `saisie`, which is updated after every
        // acceptance. If "Cantine" is accepted but already exists, the warning is shown and the
        // wizard returns with "Cantine" still in it.
        TFrmAssistantRepas assistant(this);
        assistant.setWindowTitle(titre);
        assistant.Prepare(saisie);
        if (ShowModal(assistant) != QDialog::Accepted)
            return nullptr;
        saisie = assistant.Saisie();
        try {
            return EnregistreTypeRepas(*m_ecole->GetTypesRepas(), type, saisie);
        } catch (const ELibelleExist &) {
            // This handler and the next have to stay ahead of the one for Exception, as the first
            // match wins. A missing right ends the loop, since typing something else would not
            // help.
            ShowWarning(QStringLiteral("Le libellé existe déjà."));
        } catch (const EDroitRefuse &e) {
            ShowWarning(e.Message());
            return nullptr;
        } catch (const Exception &e) {
            // Whatever was typed comes back with the reason.
            ShowWarning(e.Message());
        }
    }
}

void TFrmListeTypeRepas::btnAjoutClick()
{
    if (!m_ecole || !ListeTypeRepasDroit())
        return;
    TTypeRepas *type = OuvreAssistant(QStringLiteral("Ajout d'un nouveau type de repas"), nullptr,
                                      SaisieNouveauTypeRepas());
    // The refill restores the previous selection, and the new type then takes its place. After a
    // cancel the previous selection stays.
    RemplitListe();
    if (type)
        Selectionne(type);
    EnvoieCatalogue();
}

void TFrmListeTypeRepas::btnModifierClick()
{
    if (!m_ecole || !ListeTypeRepasDroit())
        return;
    TTypeRepas *type = TypeSelectionne();
    if (!type) {
        ShowWarning(QStringLiteral("Veuillez sélectionnez un type de repas."));
        return;
    }
    // The wizard works on values taken from the type, not on the type itself, so a cancel leaves
    // it unchanged.
    OuvreAssistant(QStringLiteral("Modification d'un type de repas"), type, SaisieDuTypeRepas(*type));
    RemplitListe();
    Selectionne(type);
    EnvoieCatalogue();
}

void TFrmListeTypeRepas::btnSuppressionClick()
{
    if (!m_ecole || !ListeTypeRepasDroit())
        return;
    TTypeRepas *type = TypeSelectionne();
    if (!type) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un type de repas."));
        return;
    }
    if (ConfirmDeletion()) {
        try {
            RetireTypeRepas(*m_ecole->GetTypesRepas(), type);
        } catch (const Exception &e) {
            ShowWarning(e.Message());
        }
        // Also runs after a refusal, so the list shows what the catalogue really holds. `type` is
        // not used again past the withdrawal.
        RemplitListe();
    }
    EnvoieCatalogue();
}

void TFrmListeTypeRepas::btnRestaurerClick()
{
    if (!m_ecole || !ListeTypeRepasDroit())
        return;
    TTypeRepas *type = TypeSelectionne();
    // No message here: the button is visible only with a withdrawn type selected, so a missing
    // selection is not a normal case.
    if (!type)
        return;
    try {
        RestaureTypeRepas(*m_ecole->GetTypesRepas(), type);
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    // The refill ends by selecting the type again, which also updates the restore button to its
    // new state.
    RemplitListe();
}

void DockeListeTypeRepas(TFrmMain &main)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmListeTypeRepas(parent); }, kTagListeTypeRepas);
    auto *form = dynamic_cast<TFrmListeTypeRepas *>(main.DockedForm());
    if (!form)
        return;
    // The year is given before show(), so the first load finds it. A docked window of another type
    // yields null above and is left alone.
    form->Init(main.Ecole());
    form->show();
}

void InstallListeTypeRepasCommand()
{
    TModuleCommand c;
    // Position of "Repas" in ModulesDroits, which ties the command to that module without a fixed
    // number.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnGestionnaireRepas");
    c.Caption = QStringLiteral("Gestionnaire de repas");
    c.Action = [](TFrmMain &main) { DockeListeTypeRepas(main); };
    RegisterModuleCommand(std::move(c));
}
