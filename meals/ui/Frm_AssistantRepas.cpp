/*
 * Builds a seven-page wizard that edits one TSaisieTypeRepas, copying it into the controls when
 * the dialog is first shown and reading it back from them afterwards. Prepare stores the values in
 * m_saisie, FormShow fills the controls from them, and Saisie overlays what the controls hold on a
 * copy of them. m_saisie keeps the values last given while the user edits, so the day and
 * restaurant pages can go back to them. The chosen icon lives in m_icone rather than in a control,
 * and every path that chooses or redraws icons ends in ChoisitIcone. Restaurants and icons are
 * loaded on first use and kept for the life of the dialog.
 */
#include "meals/ui/Frm_AssistantRepas.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "kiosks/Class_Restaurant.h"
#include "meals/Class_TypesRepas.h"
#include "meals/ImagesRepas.h"
#include "platform/ui/WizardPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sides and gaps in pixels. The grid's margins, its spacing and the column count in PlaceIcones
// all use these two values, so a margin or spacing set otherwise would make the column count
// wrong.
constexpr int kAssistantRepasIcone = 100;
constexpr int kAssistantRepasEcart = 10;

// Hands back the pointer it was given, with its own type, so a control can be created, named and
// assigned in one expression.
template <class W> W *AssistantRepasNomme(W *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

// The check box is created without a parent. Adding it to a layout already installed on a page
// makes that page its owner, so nothing here has to delete it.
QCheckBox *AssistantRepasCase(QVBoxLayout *couche, const char *nom, const char *texte)
{
    auto *c = AssistantRepasNomme(new QCheckBox(QString::fromUtf8(texte)), nom);
    couche->addWidget(c);
    return c;
}

} // namespace

// Creates every control empty or with fixed entries. No stored value is read here: that waits for
// FormShow, so a dialog that is built but not shown loads neither restaurants nor pictures.
TFrmAssistantRepas::TFrmAssistantRepas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAssistantRepas"));
    setWindowTitle(QStringLiteral("Assistant d'ajout de repas"));
    resize(640, 480);
    auto *racine = new QVBoxLayout(this);
    Pages = AssistantRepasNomme(new TWizardPages(this), "Pages");
    Pages->FinishAlwaysVisible = true;
    racine->addWidget(Pages);

    // 1. General information.
    TWizardPage *p1 = Pages->AddPage(QStringLiteral("Informations"), QStringLiteral("Informations générale du repas"),
                                     QString());
    auto *f1 = new QFormLayout(p1);
    edtLibelle = AssistantRepasNomme(new QLineEdit, "edtLibelle");
    LieAColonne(edtLibelle, QStringLiteral("REPAS_TYPE"), QStringLiteral("LIBELLE"));
    SetControlColour(edtLibelle, RequiredColour());
    f1->addRow(QStringLiteral("Libellé:"), edtLibelle);
    // Entries are added from 0 upwards without a gap, so the index in the list is the family
    // number itself. FormShow and Saisie rely on this, and sorting or skipping an entry would
    // store the wrong family. The supplement list below follows the same rule for 0 to 5.
    cmbFamille = AssistantRepasNomme(new QComboBox, "cmbFamille");
    for (int i = 0; i <= kTypeRepasProduitLaitier; ++i)
        cmbFamille->addItem(TypeRepasLabel(i));
    f1->addRow(QStringLiteral("Famille:"), cmbFamille);
    cmbSupplement = AssistantRepasNomme(new QComboBox, "cmbSupplement");
    for (int i = 0; i <= 5; ++i)
        cmbSupplement->addItem(TypeSupplementLabel(i));
    chkDefaut = AssistantRepasNomme(new QCheckBox(QStringLiteral("Par défaut")), "chkDefaut");
    auto *ligneSupplement = new QHBoxLayout;
    ligneSupplement->addWidget(cmbSupplement, 1);
    ligneSupplement->addWidget(chkDefaut);
    f1->addRow(QStringLiteral("Supplément:"), ligneSupplement);
    // The single amount and the six tariff rows share this page; FormShow shows one set or the
    // other according to FLG_TARIF.
    lblMontant = new QLabel(QStringLiteral("Montant:"));
    edtMontant = AssistantRepasNomme(new QLineEdit, "edtMontant");
    SetControlColour(edtMontant, RequiredColour());
    f1->addRow(lblMontant, edtMontant);
    // Arrays count from 0 while labels and object names count from 1: edtTarif[0] is named
    // "edtTarif1".
    for (std::size_t i = 0; i < 6; ++i) {
        lblTarif[i] = new QLabel(QStringLiteral("Tarif %1 :").arg(i + 1));
        edtTarif[i] = new QLineEdit;
        edtTarif[i]->setObjectName(QStringLiteral("edtTarif%1").arg(i + 1));
        chkGratuit[i] = new QCheckBox(QStringLiteral("Gratuit"));
        chkGratuit[i]->setObjectName(QStringLiteral("chkGratuit%1").arg(i + 1));
        auto *ligne = new QHBoxLayout;
        ligne->addWidget(edtTarif[i], 1);
        ligne->addWidget(chkGratuit[i]);
        f1->addRow(lblTarif[i], ligne);
    }
    // Going back is allowed even with required fields empty; the check runs on the way forward.
    p1->OnCanHide = [this](bool forward) { return !forward || PageGeneraleValide(); };

    // 2. The icon.
    TWizardPage *p2 = Pages->AddPage(QStringLiteral("Icone"), QStringLiteral("Choix de l'icône"), QString());
    auto *v2 = new QVBoxLayout(p2);
    sbIcones = AssistantRepasNomme(new QScrollArea, "sbIcones");
    sbIcones->setWidgetResizable(true);
    // The scroll area takes ownership of this widget, and the icon buttons become its children
    // when PlaceIcones adds them to the grid.
    auto *grille = new QWidget;
    m_grilleIcones = new QGridLayout(grille);
    m_grilleIcones->setContentsMargins(kAssistantRepasEcart, kAssistantRepasEcart, kAssistantRepasEcart,
                                       kAssistantRepasEcart);
    m_grilleIcones->setSpacing(kAssistantRepasEcart);
    m_grilleIcones->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sbIcones->setWidget(grille);
    v2->addWidget(sbIcones, 1);
    auto *ligneActuelle = new QHBoxLayout;
    ligneActuelle->addWidget(new QLabel(QStringLiteral("Icône actuelle")));
    imgIconeActuelle = AssistantRepasNomme(new QLabel, "imgIconeActuelle");
    imgIconeActuelle->setFixedSize(kAssistantRepasIcone, kAssistantRepasIcone);
    ligneActuelle->addWidget(imgIconeActuelle);
    ligneActuelle->addStretch();
    // No picture ships with the program: the server's archive, or the
    // school's own pictures from a folder.
    btnTelechargerIcones =
        AssistantRepasNomme(new QPushButton(QStringLiteral("Télécharger les icônes")), "btnTelechargerIcones");
    btnDossierIcones =
        AssistantRepasNomme(new QPushButton(QStringLiteral("Importer d'un dossier...")), "btnDossierIcones");
    ligneActuelle->addWidget(btnTelechargerIcones, 0, Qt::AlignBottom);
    ligneActuelle->addWidget(btnDossierIcones, 0, Qt::AlignBottom);
    v2->addLayout(ligneActuelle);
    connect(btnTelechargerIcones, &QPushButton::clicked, this, [this] { TelechargeIcones(); });
    connect(btnDossierIcones, &QPushButton::clicked, this, [this] { ImporteDossierIcones(); });
    // The icons are laid out again each time the page appears, because the viewport may not have
    // had its final width when the buttons were made.
    p2->OnShow = [this](bool) { PlaceIcones(); };

    // 3. Consumers.
    TWizardPage *p3 = Pages->AddPage(QStringLiteral("Consommateurs"),
                                     QStringLiteral("Disponibilité du repas selon le type de consommateur"), QString());
    auto *v3 = new QVBoxLayout(p3);
    chkPersonnel = AssistantRepasCase(v3, "chkPersonnel", "Repas disponible pour le personnel");
    chkInterne = AssistantRepasCase(v3, "chkInterne", "Repas disponible pour les internes");
    chkExterne = AssistantRepasCase(v3, "chkExterne", "Repas disponible pour les externes");
    chkFacturer = AssistantRepasCase(v3, "chkFacturer", "Repas disponible pour les facturés");
    chkVisiteur = AssistantRepasCase(v3, "chkVisiteur", "Repas disponible pour les visiteurs");
    v3->addStretch();

    // 4. Modules.
    TWizardPage *p4 =
        Pages->AddPage(QStringLiteral("Modules"), QStringLiteral("Affichage du repas selon les modules"), QString());
    auto *v4 = new QVBoxLayout(p4);
    chkReservation = AssistantRepasCase(v4, "chkReservation", "Repas disponible en réservation borne");
    chkResto = AssistantRepasCase(v4, "chkResto", "Repas disponible en achat direct");
    chkRepasClasse = AssistantRepasCase(v4, "chkRepasClasse", "Repas disponible en réservation classe");
    v4->addStretch();

    // 5. Options.
    TWizardPage *p5 =
        Pages->AddPage(QStringLiteral("Options"), QStringLiteral("Option concernant le repas"), QString());
    auto *v5 = new QVBoxLayout(p5);
    chkCpas = AssistantRepasCase(v5, "chkCpas", "Ce repas peut être facturé à un organisme extérieur");
    chkLimitation = AssistantRepasCase(v5, "chkLimitation", "Ce repas est soumis à la limitation de l'école");
    auto *ligneCode = new QHBoxLayout;
    ligneCode->addWidget(new QLabel(QStringLiteral("Code:")));
    edtCode = AssistantRepasNomme(new QLineEdit, "edtCode");
    // A meal type's code is a single character.
    LieAColonne(edtCode, QStringLiteral("REPAS_TYPE"), QStringLiteral("CODE"), 1);
    edtCode->setMaximumWidth(40);
    ligneCode->addWidget(edtCode);
    ligneCode->addStretch();
    v5->addLayout(ligneCode);
    v5->addStretch();

    // 6. Days.
    TWizardPage *p6 = Pages->AddPage(QStringLiteral("Jours"),
                                     QStringLiteral("Disponibilité du repas selon les jour de la seminae"), QString());
    auto *v6 = new QVBoxLayout(p6);
    // The two buttons exclude each other because they share a parent page; no button group is
    // needed. The restaurant pair sits on another page and so forms a separate choice.
    rbTousJours = AssistantRepasNomme(new QRadioButton(QStringLiteral("Ce repas est disponible tous les jours")),
                                      "rbTousJours");
    rbCertainsJours = AssistantRepasNomme(
        new QRadioButton(QStringLiteral("Ce repas est disponible seulement certains jours")), "rbCertainsJours");
    v6->addWidget(rbTousJours);
    v6->addWidget(rbCertainsJours);
    auto *f6 = new QFormLayout;
    // The entries come from JoursCatalogueRepas, and an index is turned into a stored day, or
    // back, by JourCatalogueRepas and EntreeJourCatalogueRepas. The index must not be stored as it
    // is.
    for (std::size_t i = 0; i < 4; ++i) {
        cmbJour[i] = new QComboBox;
        cmbJour[i]->setObjectName(QStringLiteral("cmbJour%1").arg(i + 1));
        cmbJour[i]->addItems(JoursCatalogueRepas());
        f6->addRow(QStringLiteral("Jour exclusif %1 :").arg(i + 1), cmbJour[i]);
    }
    v6->addLayout(f6);
    v6->addStretch();

    // 7. Restaurants.
    TWizardPage *p7 = Pages->AddPage(QStringLiteral("Restaurants"),
                                     QStringLiteral("Disponibilité du repas selon les restaurants"), QString());
    p7->FinishVisible = true;
    p7->NextEnabled = false;
    auto *v7 = new QVBoxLayout(p7);
    rbTouteEcole = AssistantRepasNomme(
        new QRadioButton(QStringLiteral("Ce repas est disponible pour toute l'école")), "rbTouteEcole");
    rbCertainsRestaurants = AssistantRepasNomme(
        new QRadioButton(QStringLiteral("Ce repas est disponible seulement pour certains restaurants")),
        "rbCertainsRestaurants");
    v7->addWidget(rbTouteEcole);
    v7->addWidget(rbCertainsRestaurants);
    auto *f7 = new QFormLayout;
    // Left empty here: FormShow adds the restaurants, with their identifiers as item data.
    for (std::size_t i = 0; i < 4; ++i) {
        cmbResto[i] = new QComboBox;
        cmbResto[i]->setObjectName(QStringLiteral("cmbResto%1").arg(i + 1));
        f7->addRow(QStringLiteral("Restaurant %1 :").arg(i + 1), cmbResto[i]);
    }
    v7->addLayout(f7);
    v7->addStretch();

    // The route and ShowPage refer to pages by the first string given to AddPage, so renaming a
    // page means changing it here too.
    Pages->AddRoute(QStringLiteral("Route"), {QStringLiteral("Informations"), QStringLiteral("Icone"),
                                              QStringLiteral("Consommateurs"), QStringLiteral("Modules"),
                                              QStringLiteral("Options"), QStringLiteral("Jours"),
                                              QStringLiteral("Restaurants")});
    Pages->SetRoute(QStringLiteral("Route"));
    Pages->ShowPage(QStringLiteral("Informations"), true);
    Pages->OnFinish = [this] { accept(); };
    Pages->OnCancel = [this] { reject(); };

    // activated is emitted for a choice by the user, not for setCurrentIndex, so filling the form
    // does not reset the supplement. toggled is also emitted when code changes a button, which is
    // why FormShow blocks it. Connecting one button of each pair is enough, since checking its
    // partner unchecks it.
    connect(cmbFamille, &QComboBox::activated, this, [this] { FamilleChange(); });
    connect(rbTousJours, &QRadioButton::toggled, this, [this] { JoursChange(); });
    connect(rbTouteEcole, &QRadioButton::toggled, this, [this] { RestaurantsChange(); });
}

// Defined here, where the restaurant and picture classes are complete types. The header only
// declares them, and a unique_ptr cannot delete an incomplete type.
TFrmAssistantRepas::~TFrmAssistantRepas() = default;

// Before the first showing the values are just kept, and showEvent displays them. After it no
// further load would happen on its own, so the controls are refilled at once, replacing whatever
// the user had typed.
void TFrmAssistantRepas::Prepare(const TSaisieTypeRepas &saisie)
{
    m_saisie = saisie;
    if (m_charge)
        FormShow();
}

// Loads on the first showing only. Hiding and showing the dialog again without Prepare keeps the
// user's entries.
void TFrmAssistantRepas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_charge) {
        m_charge = true;
        FormShow();
    }
}

// Returns a reference to one shared function object, so assigning to the result replaces the
// folder choice for the whole program. An empty function is accepted: the import then ends as if
// the user had cancelled.
std::function<QString(QWidget *parent)> &ChoixDossierIconesRepas()
{
    static std::function<QString(QWidget *)> choix = [](QWidget *parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Dossier des icônes des repas"));
    };
    return choix;
}

// Starts a download when no picture is stored and otherwise draws the stored ones. Both branches
// end in AfficheIcones. FormShow calls this while m_images is null, so reopening the same dialog
// does not try the download again.
void TFrmAssistantRepas::ChargeIcones()
{
    m_images = std::make_unique<TRepasImageDistributor>();
    // Tried once an opening: a failure is told, and the folder stays offered.
    if (m_images->Count() == 0)
        TelechargeIcones();
    else
        AfficheIcones();
}

// Can run from the button or from ChargeIcones, so it creates the picture store if needed. An
// Exception becomes a warning, and the grid is rebuilt either way from what the store then holds.
void TFrmAssistantRepas::TelechargeIcones()
{
    if (!m_images)
        m_images = std::make_unique<TRepasImageDistributor>();
    try {
        m_images->DownloadIcons();
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    AfficheIcones();
}

void TFrmAssistantRepas::ImporteDossierIcones()
{
    const QString dossier = ChoixDossierIconesRepas() ? ChoixDossierIconesRepas()(this) : QString();
    if (dossier.isEmpty())
        return;
    if (!m_images)
        m_images = std::make_unique<TRepasImageDistributor>();
    try {
        m_images->ImportFolder(dossier);
        // The file pattern is wider than the naming rule: "RepasMidi.png" matches it without
        // carrying a number. NumeroImageRepas therefore decides whether the folder held a usable
        // name. The message is skipped when the import throws, as the warning already explains the
        // failure.
        const QStringList noms = QDir(dossier).entryList({QStringLiteral("Repas*.png")}, QDir::Files);
        if (std::none_of(noms.cbegin(), noms.cend(), [](const QString &nom) { return NumeroImageRepas(nom) > 0; }))
            ShowInfo(QStringLiteral("Aucune image nommée Repas<numéro>.png dans ce dossier."));
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    AfficheIcones();
}

// Rebuilds the buttons from m_images, which must exist by now; the callers create it first.
void TFrmAssistantRepas::AfficheIcones()
{
    // Deleting a button also takes it out of its parent and of the grid. The list is cleared
    // straight afterwards so that no later loop meets a dangling pointer.
    for (QToolButton *b : btnIcones)
        delete b;
    btnIcones.clear();
    for (int i = 0; i < m_images->Count(); ++i) {
        TRepasImage *image = m_images->GetItem(i);
        auto *b = new QToolButton;
        // ChoisitIcone finds the button to check by this name, so the two formats must stay
        // identical.
        b->setObjectName(QStringLiteral("btnIcone%1").arg(image->NUMERO));
        b->setCheckable(true);
        b->setFixedSize(kAssistantRepasIcone, kAssistantRepasIcone);
        b->setIconSize(QSize(kAssistantRepasIcone - 8, kAssistantRepasIcone - 8));
        if (const QImage *png = image->GetPng())
            b->setIcon(QPixmap::fromImage(*png));
        // The number is captured by value, so the click handler does not depend on the image
        // object still existing.
        const int numero = image->NUMERO;
        connect(b, &QToolButton::clicked, this, [this, numero] { ChoisitIcone(numero); });
        btnIcones.push_back(b);
    }
    PlaceIcones();
    // New buttons start unchecked, and the current number may have gained a picture, so the choice
    // is applied again.
    ChoisitIcone(m_icone);
}

void TFrmAssistantRepas::PlaceIcones()
{
    // As many a row as the page's width holds, once the page has its size.
    const int largeur = sbIcones->viewport()->width();
    // A row of n icons needs 10 + n * 110 pixels, margins included. A viewport of 600 gives (600 -
    // 10) / 110 = 5 columns, and the button at index 7 goes to row 1, column 2. The minimum of 1
    // avoids a division by zero below when the viewport is narrower than one icon.
    const int parLigne = std::max(1, (largeur - kAssistantRepasEcart) / (kAssistantRepasIcone + kAssistantRepasEcart));
    for (std::size_t i = 0; i < btnIcones.size(); ++i) {
        // Taken out first because the button may already occupy a cell computed for another width.
        m_grilleIcones->removeWidget(btnIcones[i]);
        m_grilleIcones->addWidget(btnIcones[i], int(i) / parLigne, int(i) % parLigne);
    }
}

void TFrmAssistantRepas::ChoisitIcone(int numero)
{
    // The number is kept even when no picture is found for it, so saving a type whose picture is
    // absent does not lose its icon. The preview is merely cleared.
    m_icone = numero;
    TRepasImage *image = m_images ? m_images->FindByNumero(numero) : nullptr;
    const QImage *png = image ? image->GetPng() : nullptr;
    if (png)
        imgIconeActuelle->setPixmap(QPixmap::fromImage(*png).scaled(kAssistantRepasIcone, kAssistantRepasIcone,
                                                                     Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imgIconeActuelle->clear();
    // Makes the buttons behave as one exclusive choice. A second click on the chosen icon would
    // uncheck it by itself; this loop checks it again. With -1 and no image bearing that number,
    // all end up unchecked.
    for (QToolButton *b : btnIcones)
        b->setChecked(b->objectName() == QStringLiteral("btnIcone%1").arg(numero));
}

// Fills every page from m_saisie. The order matters: restaurants and icons are loaded before
// values are selected among them, and the family is set before the controls whose state depends on
// it.
void TFrmAssistantRepas::FormShow()
{
    // Read once, so later calls keep the same list. The first entry carries 0 as its data, which
    // Saisie returns for a place left undefined.
    if (!m_restos) {
        m_restos = std::make_unique<TAllRestaurant>();
        for (QComboBox *c : cmbResto) {
            c->clear();
            c->addItem(QStringLiteral("Non défini"), 0);
            for (int i = 0; i < m_restos->Count(); ++i)
                c->addItem(m_restos->GetRestaurant(i)->LIBELLE, m_restos->GetRestaurant(i)->Id);
        }
    }
    if (!m_images)
        ChargeIcones();

    const TSaisieTypeRepas &s = m_saisie;
    edtLibelle->setText(s.Libelle);
    edtMontant->setText(s.Montant);
    const bool tarif = GlobalParams.FLG_TARIF;
    lblMontant->setVisible(!tarif);
    edtMontant->setVisible(!tarif);
    for (std::size_t i = 0; i < 6; ++i) {
        lblTarif[i]->setText(CategorieTarifLabel(int(i) + 1) + QStringLiteral(" :"));
        edtTarif[i]->setText(s.Tarifs[i]);
        chkGratuit[i]->setChecked(s.Gratuit[i]);
        lblTarif[i]->setVisible(tarif);
        edtTarif[i]->setVisible(tarif);
        chkGratuit[i]->setVisible(tarif);
    }
    // Comes after the loading above, which ends by applying the previous m_icone, so the prepared
    // icon has the last word.
    ChoisitIcone(s.Icone);

    // Values outside the list are brought into it: a negative family shows as kTypeRepasRepas, one
    // above the range as the last entry.
    cmbFamille->setCurrentIndex(s.Famille < 0 ? kTypeRepasRepas : std::min(s.Famille, kTypeRepasProduitLaitier));
    // A type that already has a supplement keeps the list open even when its family is not the
    // sandwich, so the stored value can still be changed.
    cmbSupplement->setEnabled(cmbFamille->currentIndex() == kTypeRepasSandwich || s.Supplement > 0);
    chkDefaut->setEnabled(s.Supplement >= 1 && s.Supplement <= 3);
    // A value outside the list would otherwise leave a wrong or empty selection: 7 becomes 5 and
    // -1 becomes 0.
    cmbSupplement->setCurrentIndex(std::clamp(s.Supplement, 0, 5));
    chkDefaut->setChecked(s.DefautSupplement);

    chkPersonnel->setChecked(s.Personnel);
    chkInterne->setChecked(s.Interne);
    chkExterne->setChecked(s.Externe);
    chkFacturer->setChecked(s.Facturer);
    chkVisiteur->setChecked(s.Visiteur);
    chkReservation->setChecked(s.Reservation);
    chkResto->setChecked(s.Resto);
    chkRepasClasse->setChecked(s.RepasClasse);
    chkCpas->setChecked(s.Cpas);
    chkLimitation->setChecked(s.Limitation);
    edtCode->setText(s.Code);
    edtCode->setEnabled(GlobalParams.CODE_REPAS);
    // Must follow the family and the limitation box, since it reads the first and may clear the
    // second.
    AppliqueLimitation();

    // Without the blockers, a change of button would already run its handler, and the explicit
    // calls below would run it twice. Those calls remain necessary because checking a button that
    // is already checked emits nothing.
    const QSignalBlocker bloqueJours(rbTousJours);
    const QSignalBlocker bloqueRestos(rbTouteEcole);
    (s.CertainsJours ? rbCertainsJours : rbTousJours)->setChecked(true);
    (s.CertainsRestaurants ? rbCertainsRestaurants : rbTouteEcole)->setChecked(true);
    JoursChange();
    RestaurantsChange();
    edtLibelle->setFocus();
}

// When NBR_RESER2 is zero or less, the box is greyed but keeps its stored state, which Saisie
// returns unchanged. Above zero, a family other than kTypeRepasRepas clears the box as well as
// greying it.
void TFrmAssistantRepas::AppliqueLimitation()
{
    if (GlobalParams.NBR_RESER2 <= 0) {
        chkLimitation->setEnabled(false);
        return;
    }
    const bool repas = cmbFamille->currentIndex() == kTypeRepasRepas;
    if (!repas)
        chkLimitation->setChecked(false);
    chkLimitation->setEnabled(repas);
}

// Runs on every pick, even of the family already shown, and returns the supplement to entry 0.
// Leaving the sandwich family also clears and greys the default box, so that flag is not saved
// with a family that takes no supplement.
void TFrmAssistantRepas::FamilleChange()
{
    const bool sandwich = cmbFamille->currentIndex() == kTypeRepasSandwich;
    cmbSupplement->setEnabled(sandwich);
    cmbSupplement->setCurrentIndex(0);
    if (!sandwich) {
        chkDefaut->setChecked(false);
        chkDefaut->setEnabled(false);
    }
    AppliqueLimitation();
}

// Choosing all days blanks the four lists. Going back to certain days restores the days given to
// Prepare, not those picked since. Negative stored days are treated as 0.
void TFrmAssistantRepas::JoursChange()
{
    const bool certains = rbCertainsJours->isChecked();
    for (std::size_t i = 0; i < 4; ++i) {
        cmbJour[i]->setEnabled(certains);
        cmbJour[i]->setCurrentIndex(certains ? EntreeJourCatalogueRepas(std::max(m_saisie.Jours[i], 0)) : 0);
    }
}

void TFrmAssistantRepas::RestaurantsChange()
{
    const bool certains = rbCertainsRestaurants->isChecked();
    for (std::size_t i = 0; i < 4; ++i) {
        cmbResto[i]->setEnabled(certains);
        // findData gives -1 for an identifier that is not in the list, for instance a restaurant
        // that no longer exists. It then shows as "Non défini", and saving stores 0 in its place.
        const int at = certains ? cmbResto[i]->findData(m_saisie.Restaurants[i]) : 0;
        cmbResto[i]->setCurrentIndex(std::max(at, 0));
    }
}

// Stops at the first missing field and puts the cursor there. The amount is required only without
// tariffs, since it is hidden otherwise and the user could not fill it. Empty tariffs are
// accepted.
bool TFrmAssistantRepas::PageGeneraleValide()
{
    if (!CheckRequiredControl(edtLibelle)) {
        edtLibelle->setFocus();
        return false;
    }
    if (!GlobalParams.FLG_TARIF && !CheckRequiredControl(edtMontant)) {
        edtMontant->setFocus();
        return false;
    }
    return true;
}

// Reads the controls as they stand, so the dialog must have been shown first: before that they do
// not yet hold the prepared values.
TSaisieTypeRepas TFrmAssistantRepas::Saisie() const
{
    // Starting from the prepared values lets any field without a control here pass through
    // unchanged.
    TSaisieTypeRepas s = m_saisie;
    s.Libelle = edtLibelle->text();
    s.Famille = cmbFamille->currentIndex();
    s.Supplement = std::max(cmbSupplement->currentIndex(), 0);
    s.DefautSupplement = chkDefaut->isChecked();
    // The amount and the six tariffs are both returned whatever FLG_TARIF says; the hidden set
    // still holds the text FormShow gave it, so switching modes does not erase it.
    s.Montant = edtMontant->text();
    for (std::size_t i = 0; i < 6; ++i) {
        s.Tarifs[i] = edtTarif[i]->text();
        s.Gratuit[i] = chkGratuit[i]->isChecked();
    }
    s.Icone = m_icone;
    s.Personnel = chkPersonnel->isChecked();
    s.Interne = chkInterne->isChecked();
    s.Externe = chkExterne->isChecked();
    s.Facturer = chkFacturer->isChecked();
    s.Visiteur = chkVisiteur->isChecked();
    s.Reservation = chkReservation->isChecked();
    s.Resto = chkResto->isChecked();
    s.RepasClasse = chkRepasClasse->isChecked();
    s.Cpas = chkCpas->isChecked();
    s.Limitation = chkLimitation->isChecked();
    s.Code = edtCode->text();
    s.CertainsJours = rbCertainsJours->isChecked();
    s.CertainsRestaurants = rbCertainsRestaurants->isChecked();
    // Days and restaurants are written as 0 when their page says "all", which overwrites the old
    // values from m_saisie instead of leaving them behind an unset flag.
    for (std::size_t i = 0; i < 4; ++i) {
        s.Jours[i] = s.CertainsJours ? JourCatalogueRepas(cmbJour[i]->currentIndex()) : 0;
        s.Restaurants[i] = s.CertainsRestaurants ? cmbResto[i]->currentData().toInt() : 0;
    }
    return s;
}
