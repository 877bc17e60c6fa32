/*
 * A settings page for school fees in three tabs: transfer slip and general parameters, letter
 * templates, and fee categories. Showing the form loads everything and locks it; the toolbar
 * commands then act on the current tab, where Modifier unlocks, Enregistrer writes and Annuler
 * goes back. m_edition and m_nouveau hold the editing state. Parameter boxes are reached by their
 * code through m_boites, and m_modifies collects the codes whose text the user changed, which go
 * with the save. The template tab's work is left to TOngletModeleCourrier.
 */
#include "fees/ui/Frm_Param_Frais.h"
#include "platform/DbError.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/ParamCodes.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "documents/ui/ApercuCourrier.h"
#include "documents/ui/EditeurCourrier.h"
#include "documents/ui/Frm_DocUser.h"
#include "documents/ui/TRapport.h"
#include "fees/Class_TypeFrais.h"
#include "fees/ParametresFrais.h"
#include "shell/Frm_Main.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Each tree item carries its category's id, so the selected row leads back to the right category
// whatever the sort order.
constexpr int kPfRoleCategorieId = Qt::UserRole + 1;

// The fee letters' tab, previewed on the user documents' template with the
// transfer form.
TDescriptionOngletCourrier PfOngletModele()
{
    // The field list ignores the chosen template: each letter offers the same fields.
    return {
        .Modeles = &DescriptionModelesCourrierFrais(),
        .NomChoix = "cmbRappel",
        .NomAdresse = "cbAdresse",
        .Champs = [](const QString &) { return ChampsCourrierFrais(); },
        .ModeleApercu = [] { return DocUserPreviewTemplate(TDocUserModele::Virement); },
        .ValeursApercu = ValeursApercuCourrierFrais,
        .VariablesApercu = VariablesVirementApercuFrais,
    };
}

QLineEdit *PfBoiteTexte(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

// Builds the three tabs, then ties the boxes to their parameter codes and connects the signals.
// The pages are created without a parent; addTab hands them to pgParam, which then owns them.
TFrmParamFrais::TFrmParamFrais(QWidget *parent)
    : QWidget(parent), pgParam(new QTabWidget(this)), tsVirement(new QWidget),
      tsModele(new TOngletModeleCourrier(PfOngletModele())), tsCategorie(new QWidget)
{
    setObjectName(QStringLiteral("FrmParamFrais"));
    setWindowTitle(QStringLiteral("Paramètre des frais"));
    pgParam->setObjectName(QStringLiteral("pgParam"));
    pgParam->addTab(tsVirement, QStringLiteral("Bulletin de virement"));
    pgParam->addTab(tsModele, QStringLiteral("Modèle de courrier"));
    pgParam->addTab(tsCategorie, QStringLiteral("Catégorie"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgParam);

    // ---- First tab
    gbVirement =
        new QGroupBox(QStringLiteral("Informations à imprimer sur le bulletin de virement"), tsVirement);
    gbVirement->setObjectName(QStringLiteral("gbVirement"));
    cmbTypeCompteBancaire = new QComboBox(gbVirement);
    cmbTypeCompteBancaire->setObjectName(QStringLiteral("cmbTypeCompteBancaire"));
    cmbTypeCompteBancaire->addItems(TypesComptesBancaires());
    edTypeBank = PfBoiteTexte(gbVirement, "edTypeBank");
    // Never seen by the user: it holds the index chosen in cmbTypeCompteBancaire as text, so that
    // the account type is loaded and saved like the other text parameters.
    edTypeBank->hide();
    edCompte = PfBoiteTexte(gbVirement, "edCompte");
    edBic = PfBoiteTexte(gbVirement, "edBic");
    edNomEcole = PfBoiteTexte(gbVirement, "edNomEcole");
    edAdresse = PfBoiteTexte(gbVirement, "edAdresse");
    edCodePostal = PfBoiteTexte(gbVirement, "edCodePostal");
    edLocalite = PfBoiteTexte(gbVirement, "edLocalite");
    auto *fv = new QFormLayout(gbVirement);
    fv->addRow(QStringLiteral("Type de compte:"), cmbTypeCompteBancaire);
    fv->addRow(QStringLiteral("Compte bénificiaire:"), edCompte);
    fv->addRow(QStringLiteral("BIC Bénificiaire:"), edBic);
    fv->addRow(QStringLiteral("Nom de l'école:"), edNomEcole);
    fv->addRow(QStringLiteral("Adresse de l'école:"), edAdresse);
    fv->addRow(QStringLiteral("Code postal:"), edCodePostal);
    fv->addRow(QStringLiteral("Localité:"), edLocalite);

    gbCourrier = new QGroupBox(QStringLiteral("Paramètre de courrier"), tsVirement);
    gbCourrier->setObjectName(QStringLiteral("gbCourrier"));
    edDelai = PfBoiteTexte(gbCourrier, "edDelai");
    edDelai->setMaximumWidth(60);
    auto *hc = new QHBoxLayout(gbCourrier);
    hc->addWidget(new QLabel(QStringLiteral("Date limite paiement :"), gbCourrier));
    hc->addWidget(edDelai);
    hc->addWidget(new QLabel(QStringLiteral("jours"), gbCourrier));
    hc->addStretch();

    gbDivers = new QGroupBox(QStringLiteral("Paramètres Divers"), tsVirement);
    gbDivers->setObjectName(QStringLiteral("gbDivers"));
    cbProvision = new QCheckBox(gbDivers);
    cbProvision->setObjectName(QStringLiteral("cbProvision"));
    // The caption is a label of its own, apart from the box, so that the amount can follow on the
    // same line; eventFilter makes a click on it tick the box.
    lblCheckProvision = new QLabel(QStringLiteral("Travailler en mode provision"), gbDivers);
    lblCheckProvision->setObjectName(QStringLiteral("lblCheckProvision"));
    lblMontantProvision = new QLabel(QStringLiteral("dont le montant de celle-ci est de :"), gbDivers);
    edProvision = PfBoiteTexte(gbDivers, "edProvision");
    edProvision->setMaximumWidth(80);
    lblEuros = new QLabel(QStringLiteral("euro(s)"), gbDivers);
    cbBibliotheque = new QCheckBox(QStringLiteral("Lier les frais au module du prêt des livres"), gbDivers);
    cbBibliotheque->setObjectName(QStringLiteral("cbBibliotheque"));
    cmbCategorie = new QComboBox(gbDivers);
    cmbCategorie->setObjectName(QStringLiteral("cmbCategorie"));
    edCategorie = PfBoiteTexte(gbDivers, "edCategorie");
    // Hidden like edTypeBank: it holds the id of the category chosen in cmbCategorie, 0 standing
    // for "Aucune".
    edCategorie->hide();
    auto *gd = new QGridLayout(gbDivers);
    auto *provision = new QHBoxLayout;
    provision->addWidget(cbProvision);
    provision->addWidget(lblCheckProvision);
    provision->addWidget(lblMontantProvision);
    provision->addWidget(edProvision);
    provision->addWidget(lblEuros);
    provision->addStretch();
    gd->addLayout(provision, 0, 0, 1, 2);
    gd->addWidget(cbBibliotheque, 1, 0, 1, 2);
    gd->addWidget(new QLabel(QStringLiteral("Catégorie liée à la vente d'un livre : "), gbDivers), 2, 0);
    gd->addWidget(cmbCategorie, 2, 1);

    gbFrais = new QGroupBox(QStringLiteral("Paramètre des frais"), tsVirement);
    gbFrais->setObjectName(QStringLiteral("gbFrais"));
    cbSynchroFrais = new QCheckBox(QStringLiteral("Synchroniser les frais scolaire sur Lumeval"), gbFrais);
    cbSynchroFrais->setObjectName(QStringLiteral("cbSynchroFrais"));
    (new QVBoxLayout(gbFrais))->addWidget(cbSynchroFrais);

    auto *v1 = new QVBoxLayout(tsVirement);
    v1->addWidget(gbVirement);
    v1->addWidget(gbCourrier);
    v1->addWidget(gbDivers);
    v1->addWidget(gbFrais);
    v1->addStretch();

    // Loading and saving find their boxes through this table. A parameter listed in
    // ParametresFrais but absent here is skipped on loading. TYPE_BANK and LIV_CAT_VT point to the
    // hidden text boxes, not to the combo boxes the user sees.
    const struct
    {
        const char *code;
        QWidget *boite;
    } boites[] = {{"VIR_COMPTE", edCompte},       {"VIR_BIC", edBic},
                  {"VIR_NOMECO", edNomEcole},     {"VIR_ADRESS", edAdresse},
                  {"VIR_CP", edCodePostal},       {"VIR_LOCALI", edLocalite},
                  {"RAP_LIMDAY", edDelai},        {"TYPE_BANK", edTypeBank},
                  {"FLG_PROVIS", cbProvision},    {"PROV_FRAIS", edProvision},
                  {"FRAIS_BIBL", cbBibliotheque}, {"LIV_CAT_VT", edCategorie},
                  {"FLG_FRAIS", cbSynchroFrais}};
    for (const auto &b : boites) {
        const QString code = QLatin1String(b.code);
        m_boites.insert(code, b.boite);
        // One more than the code's index, so that the first code does not get 0, which is also
        // what a widget without a tag reads as.
        b.boite->setProperty("tag", ParamCodeIndex(code) + 1);
    }
    for (const TParametreFrais &p : ParametresFrais()) {
        // Check boxes fail this cast and are passed over, as are codes without a box; what follows
        // concerns typed text only.
        auto *edit = qobject_cast<QLineEdit *>(m_boites.value(QLatin1String(p.Code)));
        if (!edit)
            continue;
        const QString code = QLatin1String(p.Code);
        LieAColonne(edit, QStringLiteral("PARAM"), QStringLiteral("VALEUR"), p.Longueur);
        if (p.Longueur > 0) {
            // Printed in capitals on the form.
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
                // setText moves the cursor to the end, so its place is put back. Typing "b"
                // between the letters of "AC" gives "ABC" with the cursor still after the B.
                // setText does not emit textEdited, so the handler does not call itself.
                const int pos = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(pos);
            });
        }
        // textEdited comes from the user's typing only, so the values that ChargeParametres puts
        // in the boxes are not taken for changes.
        connect(edit, &QLineEdit::textEdited, this, [this, code] { m_modifies.insert(code); });
    }
    // Digits, the comma and the minus sign only.
    for (QLineEdit *e : {edDelai, edProvision, edCategorie})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,\\-]*")), e));

    // activated fires on the user's choice only, not on setCurrentIndex. The position itself is
    // the stored value: the third entry gives "2", so reordering TypesComptesBancaires would
    // change the meaning of saved settings. The code is marked by hand because setText on the
    // hidden box does not emit textEdited.
    connect(cmbTypeCompteBancaire, &QComboBox::activated, this, [this](int index) {
        edTypeBank->setText(QString::number(index));
        m_modifies.insert(QStringLiteral("TYPE_BANK"));
    });
    // The category's id is kept, not its position, since the list is rebuilt whenever the
    // categories change.
    connect(cmbCategorie, &QComboBox::activated, this, [this](int index) {
        edCategorie->setText(QString::number(cmbCategorie->itemData(index).toInt()));
        m_modifies.insert(QStringLiteral("LIV_CAT_VT"));
    });
    // Unlike activated above, toggled also fires when code changes the box, as when a save refuses
    // the provision; the amount field then hides by itself.
    connect(cbProvision, &QCheckBox::toggled, this, [this] { MontreProvision(); });
    lblCheckProvision->installEventFilter(this);

    // ---- Template tab
    cmbRappel = tsModele->cmbChoix;
    // These pointers name widgets held by tsModele; the form neither creates nor frees them.
    cbAdresse = tsModele->cbAdresse;
    edCourrier = tsModele->edCourrier;

    // ---- Category tab
    tvCategorie = new QTreeWidget(tsCategorie);
    tvCategorie->setObjectName(QStringLiteral("tvCategorie"));
    tvCategorie->setColumnCount(1);
    tvCategorie->setHeaderLabels({QStringLiteral("Libellé")});
    tvCategorie->setRootIsDecorated(false);
    pnlCategorie = new QWidget(tsCategorie);
    pnlCategorie->setObjectName(QStringLiteral("pnlCategorie"));
    edLibelle = PfBoiteTexte(pnlCategorie, "edLibelle");
    LieAColonne(edLibelle, QStringLiteral("FRAIS_CATEGORIE"), QStringLiteral("LIBELLE"));
    auto *hl = new QHBoxLayout(pnlCategorie);
    hl->addWidget(new QLabel(QStringLiteral("Libellé :"), pnlCategorie));
    hl->addWidget(edLibelle, 1);
    auto *v3 = new QVBoxLayout(tsCategorie);
    v3->addWidget(tvCategorie, 1);
    v3->addWidget(pnlCategorie);
    connect(tvCategorie, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { tvCategorieChange(item); });

    connect(pgParam, &QTabWidget::currentChanged, this, [this](int index) {
        if (pgParam->widget(index) == tsModele)
            cmbRappelChange();
    });
}

TFrmParamFrais::~TFrmParamFrais() = default;

// Null for a code that has no box in the table.
QWidget *TFrmParamFrais::BoiteParametre(const QString &code) const
{
    return m_boites.value(code);
}

// ---- Showing

void TFrmParamFrais::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A form that is hidden and shown again in the middle of an edit keeps its state: loading
    // again would overwrite what was typed.
    if (m_edition || m_nouveau)
        return;
    {
        QSignalBlocker quiet(pgParam);
        pgParam->setCurrentWidget(tsVirement);
    }
    // The template tab is offered only while PRJ_DOCUSE is off.
    pgParam->setTabVisible(pgParam->indexOf(tsModele), !GlobalParams.PRJ_DOCUSE);
    ChargeParametres();

    tsModele->Remplit(DescriptionModelesCourrierFrais().Modeles);
    tsModele->Charge();
    // Must follow ChargeParametres, as the group's visibility depends on the provision box.
    MontreGroupeFrais();

    for (QWidget *g : {static_cast<QWidget *>(gbVirement), static_cast<QWidget *>(gbCourrier),
                       static_cast<QWidget *>(gbDivers), static_cast<QWidget *>(gbFrais)})
        SetControlsReadOnly(g, true);
    tsModele->SetLectureSeule(true);
    SetControlsReadOnly(pnlCategorie, true);
    m_edition = m_nouveau = false;

    // The categories are read anew at each showing that loads the form. This comes after
    // ChargeParametres because RemplitCategories ends by selecting the book category named in
    // edCategorie.
    m_categories = std::make_unique<TCategoriesFrais>(DataModule1->DBItm);
    RemplitCategories(-1);
}

void TFrmParamFrais::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A refused close leaves the categories in place. Once accepted, m_categories is null until
    // the next showing, which is why the methods that use it from the tree test it first.
    if (event->isAccepted()) {
        tvCategorie->clear();
        m_categories.reset();
    }
}

void TFrmParamFrais::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The editor gets at least half of what remains of the height: a form 657 high gives 600 / 2 =
    // 300. Below 57 the difference is held at 0 rather than going negative.
    edCourrier->reDocument->setMinimumHeight(std::max(0, height() - 57) / 2);
}

void TFrmParamFrais::MontreGroupeFrais()
{
    // All three conditions are needed: web version 1, an address that is not blank, and no
    // provision mode. This runs on showing and after a save, so ticking the provision box during
    // an edit does not move the group at once.
    gbFrais->setVisible(GlobalParams.WEB_VERS == 1 && !GlobalParams.WEB_URL.trimmed().isEmpty() &&
                        !cbProvision->isChecked());
}

// Only the visibility changes: a hidden amount keeps its text and is still handed over by
// EnregistreParametres.
void TFrmParamFrais::MontreProvision()
{
    const bool on = cbProvision->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(lblMontantProvision), static_cast<QWidget *>(edProvision),
                       static_cast<QWidget *>(lblEuros)})
        w->setVisible(on);
}

void TFrmParamFrais::ChargeParametres()
{
    // Kept as the picture of what the form displayed; EnregistreParametres hands it back with the
    // typed values.
    m_affiches = LitParametresFrais(*DataModule1->DBItm);
    const TValeursParametresFrais &v = m_affiches;
    for (const TParametreFrais &p : ParametresFrais()) {
        const QString code = QLatin1String(p.Code);
        QWidget *boite = m_boites.value(code);
        if (auto *c = qobject_cast<QCheckBox *>(boite)) {
            // Silenced so that MontreProvision does not run in the middle of the loading; it is
            // called once at the end.
            QSignalBlocker quiet(c);
            c->setChecked(v.Coche(code));
        } else if (auto *e = qobject_cast<QLineEdit *>(boite)) {
            e->setText(v.Valeur(code));
        }
    }
    bool ok = false;
    const int type = edTypeBank->text().trimmed().toInt(&ok);
    // The stored text must be a position in the list. With three entries, "2" selects the last
    // one, while an empty text, "abc" or "9" fall back to the first.
    cmbTypeCompteBancaire->setCurrentIndex(ok && type >= 0 && type < cmbTypeCompteBancaire->count() ? type
                                                                                                    : 0);
    // A parameter with no stored value at all is told apart from an unreadable one: nothing is
    // selected.
    if (!v.Presents.contains(QStringLiteral("TYPE_BANK")))
        cmbTypeCompteBancaire->setCurrentIndex(-1);
    // The boxes now show stored values, so marks left from an abandoned edit must go, as after
    // Annuler.
    m_modifies.clear();
    MontreProvision();
    SelectionneCategorieLivre();
}

// ---- Templates

void TFrmParamFrais::cmbRappelChange()
{
    tsModele->ChoixChange();
}

// ---- Categories

void TFrmParamFrais::RemplitCategories(int selection)
{
    {
        // Clearing and reselecting would otherwise call tvCategorieChange, which ends the edit and
        // rewrites the label from a half-filled tree. As a result edLibelle is not updated from
        // here, except to be cleared below when no row is selected.
        QSignalBlocker quiet(tvCategorie);
        tvCategorie->clear();
        QTreeWidgetItem *choisi = nullptr;
        for (int i = 0; m_categories && i < m_categories->Count(); ++i) {
            const TCategorieFrais *c = m_categories->GetItem(i);
            auto *item = new QTreeWidgetItem(tvCategorie, {c->LIBELLE});
            item->setData(0, kPfRoleCategorieId, c->Id);
            if (c->Id == selection)
                choisi = item;
        }
        // Sorting moves the items without recreating them, so choisi still points to its row. It
        // stays null when no id matches, as with the -1 the callers pass for no selection.
        tvCategorie->sortItems(0, Qt::AscendingOrder);
        tvCategorie->setCurrentItem(choisi);
    }
    if (!tvCategorie->currentItem())
        edLibelle->clear();
    // Refilling the list changes its current index but does not emit activated, so edCategorie and
    // m_modifies stay as they were; the selection is then restored from edCategorie.
    cmbCategorie->clear();
    cmbCategorie->addItem(QStringLiteral("Aucune"), 0);
    for (int i = 0; m_categories && i < m_categories->Count(); ++i)
        cmbCategorie->addItem(m_categories->GetItem(i)->LIBELLE, m_categories->GetItem(i)->Id);
    SelectionneCategorieLivre();
}

void TFrmParamFrais::SelectionneCategorieLivre()
{
    // An empty or unreadable text gives 0, the id of "Aucune". An id no longer in the list is not
    // found and also shows "Aucune", while edCategorie keeps its text.
    const int id = edCategorie->text().trimmed().toInt();
    const int at = cmbCategorie->findData(id);
    cmbCategorie->setCurrentIndex(at >= 0 ? at : 0);
}

// The category returned belongs to m_categories: do not keep the pointer once that collection has
// been replaced. Null without a selected row or once the form is closed.
TCategorieFrais *TFrmParamFrais::CategorieSelectionnee() const
{
    const QTreeWidgetItem *item = tvCategorie->currentItem();
    if (!item || !m_categories)
        return nullptr;
    return m_categories->FindById(item->data(0, kPfRoleCategorieId).toInt());
}

// Moving to another row abandons the edit under way: the typed label is replaced, both flags fall
// and the panel is locked again.
void TFrmParamFrais::tvCategorieChange(QTreeWidgetItem *item)
{
    const TCategorieFrais *c = item ? CategorieSelectionnee() : nullptr;
    edLibelle->setText(c ? c->LIBELLE : QString());
    m_nouveau = false;
    m_edition = false;
    SetControlsReadOnly(pnlCategorie, true);
}

// ---- Toolbar

void TFrmParamFrais::Nouveau()
{
    if (pgParam->currentWidget() != tsCategorie)
        return;
    // The tree may still have a selected row; this flag tells EnregistreCategorie to ignore it and
    // create a category instead of renaming that one.
    m_nouveau = true;
    SetControlsReadOnly(pnlCategorie, false);
    edLibelle->clear();
    edLibelle->setFocus();
}

void TFrmParamFrais::Modifier()
{
    QWidget *onglet = pgParam->currentWidget();
    if (onglet == tsCategorie) {
        // Checked before the panel is unlocked, because the save finds the category to change from
        // the tree's selection.
        if (!CategorieSelectionnee()) {
            ShowWarning(QStringLiteral("Veuillez sélectionner une catégorie."));
            return;
        }
        m_edition = true;
        SetControlsReadOnly(pnlCategorie, false);
        edLibelle->setFocus();
        return;
    }
    m_edition = true;
    if (onglet == tsVirement) {
        for (QWidget *g : {static_cast<QWidget *>(gbVirement), static_cast<QWidget *>(gbCourrier),
                           static_cast<QWidget *>(gbDivers), static_cast<QWidget *>(gbFrais)})
            SetControlsReadOnly(g, false);
        edCompte->setFocus();
    } else if (onglet == tsModele) {
        tsModele->SetLectureSeule(false);
    }
}

void TFrmParamFrais::Enregistrer()
{
    QWidget *onglet = pgParam->currentWidget();
    if (onglet == tsCategorie) {
        // EnregistreCategorie lowers the flags itself, and only once the save has succeeded, so an
        // empty or duplicate label can be corrected and saved again.
        if (m_nouveau || m_edition)
            EnregistreCategorie();
        return;
    }
    if (!m_edition)
        return;
    // Lowered before the save so that a failure can raise it again: EnregistreParametres does so
    // in its handlers, and the template tab stays in edit when Enregistre returns false.
    m_edition = false;
    if (onglet == tsVirement)
        EnregistreParametres();
    else if (onglet == tsModele)
        m_edition = !tsModele->Enregistre();
}

void TFrmParamFrais::EnregistreParametres()
{
    TSaisieParametresFrais saisie;
    saisie.Affiches = m_affiches;
    // Text boxes only, the two hidden ones included; the three check boxes travel as separate
    // flags below.
    for (auto it = m_boites.cbegin(); it != m_boites.cend(); ++it)
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            saisie.Textes.insert(it.key(), e->text());
    saisie.Modifies = m_modifies;
    saisie.Provision = cbProvision->isChecked();
    saisie.Bibliotheque = cbBibliotheque->isChecked();
    saisie.SynchroFrais = cbSynchroFrais->isChecked();
    try {
        const TResultatParametresFrais r = EnregistreParametresFrais(*DataModule1->DBItm, saisie);
        // The save decides the amount to show, so the box takes the value it returns rather than
        // keeping the typed text.
        edProvision->setText(r.MontantProvision);
        if (r.ProvisionRefusee) {
            ShowWarning(kProvisionSansMontant);
            // Unticking fires toggled, which hides the amount. A refused provision is not a failed
            // save: the code goes on and locks the form as usual.
            cbProvision->setChecked(false);
        }
        m_modifies.clear();
        // Read again so that the next save starts from the values now stored and not from those
        // shown before this one.
        m_affiches = LitParametresFrais(*DataModule1->DBItm);
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
        // The typed values stay in unlocked boxes, and Enregistrer can be used again.
        m_edition = true;
        return;
    } catch (const EDatabaseError &e) {
        // Only a row changed in the meantime is handled here; any other database error goes on to
        // the caller.
        if (e.Kind() != DbErrorKind::RowChanged)
            throw;
        // The boxes keep what the user typed; a reload shows the other values.
        ShowWarning(e.Message());
        m_edition = true;
        return;
    }
    // Reached only after a successful save, since both handlers above leave early.
    for (QWidget *g : {static_cast<QWidget *>(gbVirement), static_cast<QWidget *>(gbCourrier),
                       static_cast<QWidget *>(gbDivers), static_cast<QWidget *>(gbFrais)})
        SetControlsReadOnly(g, true);
    MontreGroupeFrais();
}

void TFrmParamFrais::EnregistreCategorie()
{
    const QString libelle = edLibelle->text().trimmed();
    if (libelle.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez remplir le libellé."));
        edLibelle->setFocus();
        return;
    }
    // Null for a new category. For a change it goes along to the duplicate check, so that the
    // category being edited can be told from the others.
    TCategorieFrais *editee = m_nouveau ? nullptr : CategorieSelectionnee();
    if (!m_nouveau && !editee)
        return;
    if (CategorieEnDouble(*m_categories, libelle, editee)) {
        ShowWarning(kCategorieEnDouble);
        edLibelle->setFocus();
        return;
    }
    TCategorieFrais *c = editee ? editee : new TCategorieFrais;
    c->LIBELLE = edLibelle->text();
    m_categories->Add(c);
    try {
        m_categories->Save();
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
        // The refused change is still in the collection in memory, so the list is read again from
        // the database. This frees the old categories: c must not be used after it.
        m_categories = std::make_unique<TCategoriesFrais>(DataModule1->DBItm);
        RemplitCategories(-1);
        return;
    }
    SetControlsReadOnly(pnlCategorie, true);
    m_nouveau = m_edition = false;
    // The id is read after Save, and the refilled tree puts the selection back on the category
    // just saved.
    RemplitCategories(c->Id);
}

void TFrmParamFrais::Supprimer()
{
    if (pgParam->currentWidget() != tsCategorie || !m_categories)
        return;
    TCategorieFrais *c = CategorieSelectionnee();
    if (!c) {
        ShowWarning(QStringLiteral("Veuillez sélectionner une catégorie."));
        return;
    }
    // Asked before the confirmation, so the user is not made to confirm a deletion that would then
    // be refused.
    if (CategorieUtilisee(*DataModule1->DBItm, c->Id)) {
        ShowWarning(kCategorieUtilisee);
        return;
    }
    if (!ConfirmDeletion())
        return;
    m_categories->Delete(c);
    try {
        m_categories->Save();
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
        // Delete has already marked the category in memory; reading the list again brings it back.
        // The tree is refilled below in both cases, with no row selected.
        m_categories = std::make_unique<TCategoriesFrais>(DataModule1->DBItm);
    }
    RemplitCategories(-1);
}

void TFrmParamFrais::Annuler()
{
    QWidget *onglet = pgParam->currentWidget();
    m_edition = false;
    if (onglet == tsVirement) {
        for (QWidget *g : {static_cast<QWidget *>(gbVirement), static_cast<QWidget *>(gbCourrier),
                           static_cast<QWidget *>(gbDivers), static_cast<QWidget *>(gbFrais)})
            SetControlsReadOnly(g, true);
        // Puts the stored values back in the boxes and forgets the codes marked as changed.
        ChargeParametres();
    } else if (onglet == tsModele) {
        tsModele->Annule();
    }
}

// ---- Preview

std::unique_ptr<TRapport2> TFrmParamFrais::PrepareApercu()
{
    // Only the template tab has something to preview; elsewhere the caller gets null and shows
    // nothing.
    if (pgParam->currentWidget() != tsModele)
        return nullptr;
    return tsModele->PrepareApercu();
}

void TFrmParamFrais::Apercu()
{
    // The report is destroyed at the end of this statement, so ShowReport must be done with it
    // when it returns.
    if (std::unique_ptr<TRapport2> rapport = PrepareApercu())
        rapport->ShowReport();
}

bool TFrmParamFrais::eventFilter(QObject *watched, QEvent *event)
{
    // The label ticks its box, as long as the box may be changed.
    if (watched == lblCheckProvision && event->type() == QEvent::MouseButtonRelease &&
        cbProvision->isEnabled())
        cbProvision->toggle();
    // The click is not consumed: the label still receives it after the box has changed.
    return QWidget::eventFilter(watched, event);
}

void TFrmParamFrais::customEvent(QEvent *event)
{
    // The shared handler gets the form itself and sees each event first; those it does not take go
    // on to the base class.
    if (!CommandeBarreCourrier(*this, event))
        QWidget::customEvent(event);
}

// Adds the command that opens this form to the "Frais Scolaire" module. The module is found by its
// name in ModulesDroits, so the text must match the entry there exactly: indexOf gives -1
// otherwise.
void InstallParamFraisCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Frais Scolaire")));
    c.ObjectName = QStringLiteral("btnParamFrais");
    c.Caption = QStringLiteral("Paramètre des frais");
    c.Action = [](TFrmMain &main) {
        // A false result means that the form was not docked, and the command stops there.
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmParamFrais(parent); }, 0))
            return;
        // The form is taken back from the main window to be shown; it is showEvent that loads the
        // settings, the constructor having only built empty boxes.
        if (QWidget *form = main.DockedForm())
            form->show();
    };
    RegisterModuleCommand(std::move(c));
}
