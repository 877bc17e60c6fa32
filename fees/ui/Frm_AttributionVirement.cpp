/*
 * Books a bank line onto a pupil or a staff member, and moves a line already paid in an earlier
 * year. The callbacks registered at the end are the way in: the main window's selected line opens
 * the dialog, where Setup must come first (year, module, lists), then ShowMovement (the line and
 * its locks), then the modal show, whose show event runs FormShow. Assigning goes through Reserve
 * to AttribueMouvement, writes the result into the selected tree row and steps to the next row.
 * The dialog and the main window share that tree's current item, so its columns serve as the
 * booked state.
 */
#include "fees/ui/Frm_AttributionVirement.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "fees/AttributionVirements.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/HistoriqueVirements.h"
#include "fees/ListeFraisEleve.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/ui/Frm_ChangementMouvement.h"
#include "fees/ui/Frm_Virement.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Unfolding the two decode rows adds 56 pixels to the panel (117 to 173) and 82 to the window (360
// to 442); AfficheDecodage applies both pairs together.
constexpr int kHauteurDecodage = 117;
constexpr int kHauteurDecodageDetail = 173;
constexpr int kHauteurFenetre = 360;
constexpr int kHauteurFenetreDetail = 442;

// NoInsert keeps a typed name from becoming an entry without an identifier. The combo must be
// editable before its completer is touched, since a list that is not editable has none.
QComboBox *AvListeCherchable(QWidget *parent, const char *nom)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(nom));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    return combo;
}

// The identifier of the entry whose text is typed exactly, else 0.
int AvIdChoisi(const QComboBox *combo)
{
    // MatchFixedString compares the whole text without regard to case, so "dupont jean" finds
    // "Dupont Jean" but "dupont" alone gives 0. The text decides, not the current index, because a
    // name can be typed without being picked.
    const int i = combo->findText(combo->currentText(), Qt::MatchFixedString);
    return i >= 0 ? combo->itemData(i).toInt() : 0;
}

// Empties the choice but keeps the entries. Signals are blocked because each person list's handler
// empties the other list; clearing one from code must not start that handler.
void AvVideListe(QComboBox *combo)
{
    const QSignalBlocker bloque(combo);
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->clearEditText();
}

// The values are selectable with the mouse so that a name or a communication can be copied from
// the dialog.
QLabel *AvValeur(QWidget *parent, const char *nom)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(nom));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The tick is painted in code on a transparent 16 by 16 pixmap: a short stroke down from (2, 8) to
// (6, 13), then a long one up to (14, 3).
QPixmap AvMarqueVerte()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2e, 0x9d, 0x45), 3));
    painter.drawPolyline(QPolygon({QPoint(2, 8), QPoint(6, 13), QPoint(14, 3)}));
    return p;
}

// Module numbers run 1 for school fees, 2 for meals and 3 for childcare. Any other value falls
// through to school fees, as Setup also does. The module and the account of the right must always
// be changed as a pair.
TDroitEcriture AvDroitModule(int module)
{
    if (module == 2)
        return {.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas};
    if (module == 3)
        return {.Module = ModuleDroit::Garderie, .Compte = TCompteDroit::Garderie};
    return {.Module = ModuleDroit::FraisScolaire, .Compte = TCompteDroit::Frais};
}

// Same mapping as AvDroitModule, reduced to the account, for the list of lines that AvReattribue
// opens itself.
TCompteDroit AvCompteModule(int module)
{
    return module == 2 ? TCompteDroit::Repas : module == 3 ? TCompteDroit::Garderie : TCompteDroit::Frais;
}

// The three lookups hold the year by reference, so the result must not outlive it;
// DecodeCommunicationLigne uses it within a single call. An identifier that is not found gives an
// empty text, which leaves the matching label blank.
TRecherchesDecodage AvRecherches(TEcole &ecole)
{
    TRecherchesDecodage r;
    r.Eleve = [&ecole](int id) -> QString {
        TEleve *e = ecole.GetEleveById(id);
        if (!e)
            return {};
        return e->GetNomPrenom() + QStringLiteral(" (") + (e->Classe ? e->Classe->GetLibelle() : QString()) +
               QLatin1Char(')');
    };
    r.Personnel = [&ecole](int id) -> QString {
        const TPersonnel *p = ecole.GetPersonnels()->GetById(id);
        return p ? p->Nom + QLatin1Char(' ') + p->Prenom : QString();
    };
    // The fee lookup is tested with IsEmptyFee and not against null, unlike the pupil and staff
    // lookups beside it.
    r.Frais = [&ecole](int id) -> QString {
        const TFrais *f = ecole.GetAllFrais()->FindById(id);
        return f->IsEmptyFee() ? QString() : f->LIBELLE;
    };
    return r;
}

} // namespace

TFrmAttributionVirement::TFrmAttributionVirement(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAttributionVirement"));
    setWindowTitle(QStringLiteral("Gestion bancaire"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Attribution manuelle des paiements aux élèves"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    racine->addWidget(lblTitre);

    // The line and, below it, the decode that the detail button unfolds.
    pnlDecodage = new QWidget(this);
    pnlDecodage->setObjectName(QStringLiteral("pnlDecodage"));
    auto *grille = new QGridLayout(pnlDecodage);
    grille->setContentsMargins(0, 0, 0, 0);
    lblDonneur = AvValeur(pnlDecodage, "lblDonneur");
    lblMontant = AvValeur(pnlDecodage, "lblMontant");
    lblDate = AvValeur(pnlDecodage, "lblDate");
    lblCommunication = AvValeur(pnlDecodage, "lblCommunication");
    lblDestinataire = AvValeur(pnlDecodage, "lblDestinataire");
    lblObjet = AvValeur(pnlDecodage, "lblObjet");
    btnDetail = new QPushButton(QStringLiteral("..."), pnlDecodage);
    btnDetail->setObjectName(QStringLiteral("btnDetail"));
    btnDetail->setToolTip(QStringLiteral("Décode la communication structurée"));
    // One table drives the rows, so the order here is the order on screen, and the row index
    // matters below: the communication is row 3, where the detail button is placed.
    const struct
    {
        const char *libelle;
        QLabel *valeur;
    } lignes[] = {{"Nom du donneur d'ordre :", lblDonneur}, {"Montant versé :", lblMontant},
                  {"Date du virement :", lblDate},          {"Communication :", lblCommunication},
                  {"Destinataire :", lblDestinataire},      {"Objet concerné :", lblObjet}};
    int rang = 0;
    for (const auto &l : lignes) {
        auto *libelle = new QLabel(QString::fromUtf8(l.libelle), pnlDecodage);
        grille->addWidget(libelle, rang, 0);
        grille->addWidget(l.valeur, rang, 1);
        // Both the caption and the value of the last two rows are kept, so that AfficheDecodage
        // can hide whole rows and not leave a caption standing alone.
        if (l.valeur == lblDestinataire || l.valeur == lblObjet)
            m_lignesDecodage << libelle << l.valeur;
        ++rang;
    }
    grille->addWidget(btnDetail, 3, 2);
    grille->setColumnStretch(1, 1);
    racine->addWidget(pnlDecodage);

    auto *choix = new QGridLayout;
    choix->addWidget(new QLabel(QStringLiteral("Dans le module :"), this), 0, 0);
    cmbModule = new QComboBox(this);
    cmbModule->setObjectName(QStringLiteral("cmbModule"));
    choix->addWidget(cmbModule, 0, 1);
    rbEleve = new QRadioButton(QStringLiteral("Attribué à l'élève :"), this);
    rbEleve->setObjectName(QStringLiteral("rbEleve"));
    cmbListeEleve = AvListeCherchable(this, "cmbListeEleve");
    lblValide = new QLabel(this);
    lblValide->setObjectName(QStringLiteral("lblValide"));
    lblValide->setPixmap(AvMarqueVerte());
    lblValide->hide();
    choix->addWidget(rbEleve, 1, 0);
    choix->addWidget(cmbListeEleve, 1, 1);
    choix->addWidget(lblValide, 1, 2);
    choix->addWidget(new QLabel(QStringLiteral("Classe de l'élève:"), this), 2, 0);
    lblClasse = AvValeur(this, "lblClasse");
    choix->addWidget(lblClasse, 2, 1);
    // The fee (fees) and the staff member (meals) share one place.
    lblFrais = new QLabel(QStringLiteral("Concerne le frais suivant:"), this);
    lblFrais->setObjectName(QStringLiteral("lblFrais"));
    cmbFrais = new QComboBox(this);
    cmbFrais->setObjectName(QStringLiteral("cmbFrais"));
    lblPersonnel = new QLabel(QStringLiteral("Attribué au personnel :"), this);
    lblPersonnel->setObjectName(QStringLiteral("lblPersonnel"));
    // The two radio buttons have the same parent, so Qt makes them exclusive: checking one
    // unchecks the other without further code.
    rbPersonnel = new QRadioButton(QStringLiteral("Attribué au personnel :"), this);
    rbPersonnel->setObjectName(QStringLiteral("rbPersonnel"));
    cmbListePersonnel = AvListeCherchable(this, "cmbListePersonnel");
    choix->addWidget(lblFrais, 3, 0);
    choix->addWidget(cmbFrais, 3, 1);
    choix->addWidget(lblPersonnel, 4, 0);
    choix->addWidget(rbPersonnel, 3, 0);
    choix->addWidget(cmbListePersonnel, 3, 1);
    choix->setColumnStretch(1, 1);
    racine->addLayout(choix);
    racine->addStretch();

    auto *boutons = new QHBoxLayout;
    btnPrecedent = new QPushButton(QStringLiteral("Précédent"), this);
    btnPrecedent->setObjectName(QStringLiteral("btnPrecedent"));
    btnSuivant = new QPushButton(QStringLiteral("Suivant"), this);
    btnSuivant->setObjectName(QStringLiteral("btnSuivant"));
    btnAttribuer = new QPushButton(QStringLiteral("Attribuer"), this);
    btnAttribuer->setObjectName(QStringLiteral("btnAttribuer"));
    btnFermer = new QPushButton(QStringLiteral("Fermer"), this);
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
    boutons->addWidget(btnPrecedent);
    boutons->addWidget(btnSuivant);
    boutons->addStretch();
    boutons->addWidget(btnAttribuer);
    boutons->addWidget(btnFermer);
    racine->addLayout(boutons);

    connect(btnAttribuer, &QPushButton::clicked, this, &TFrmAttributionVirement::btnAttribuerClick);
    connect(btnPrecedent, &QPushButton::clicked, this, &TFrmAttributionVirement::btnPrecedentClick);
    connect(btnSuivant, &QPushButton::clicked, this, &TFrmAttributionVirement::btnSuivantClick);
    connect(btnFermer, &QPushButton::clicked, this, &TFrmAttributionVirement::btnFermerClick);
    connect(btnDetail, &QPushButton::clicked, this, &TFrmAttributionVirement::btnDetailClick);
    connect(rbEleve, &QRadioButton::clicked, this, &TFrmAttributionVirement::rbEleveClick);
    connect(rbPersonnel, &QRadioButton::clicked, this, &TFrmAttributionVirement::rbPersonnelClick);
    // A person can be chosen in two ways: picking an entry changes the index, while typing only
    // changes the text. Both signals are connected, and both end in the same handler once the text
    // names someone.
    connect(cmbListeEleve, &QComboBox::currentIndexChanged, this,
            &TFrmAttributionVirement::cmbListeEleveChange);
    connect(cmbListePersonnel, &QComboBox::currentIndexChanged, this,
            &TFrmAttributionVirement::cmbListePersonnelChange);
    connect(cmbListeEleve, &QComboBox::editTextChanged, this,
            &TFrmAttributionVirement::cmbListeEleveAutoComplete);
    connect(cmbListePersonnel, &QComboBox::editTextChanged, this,
            &TFrmAttributionVirement::cmbListePersonnelAutoComplete);
    connect(cmbModule, &QComboBox::currentIndexChanged, this, &TFrmAttributionVirement::cmbModuleChange);

    // setChecked does not emit clicked, so rbEleveClick does not run here; FormShow calls it
    // explicitly to set the enabled state of the lists.
    rbEleve->setChecked(true);
    lblPersonnel->hide();
    AfficheDecodage(false);
}

// The decode's two fields show in the unfolded panel only.
void TFrmAttributionVirement::AfficheDecodage(bool detail)
{
    m_detail = detail;
    for (QWidget *w : m_lignesDecodage)
        w->setVisible(detail);
    // The panel's height is fixed, so it has to be changed along with the visibility of the rows;
    // the window keeps its width and only its height follows.
    pnlDecodage->setFixedHeight(detail ? kHauteurDecodageDetail : kHauteurDecodage);
    resize(width(), detail ? kHauteurFenetreDetail : kHauteurFenetre);
}

// Must run before ShowMovement, which needs the year for the decode and the fee, and the main
// window for the selected row.
void TFrmAttributionVirement::Setup(TEcole *ecole, int module, TFrmVirement *virement)
{
    m_ecole = ecole;
    // A module outside 1 to 3 becomes school fees: 0 and 4 both give 1.
    m_module = module >= 1 && module <= 3 ? module : 1;
    m_virement = virement;
    for (QComboBox *c : {cmbListeEleve, cmbListePersonnel}) {
        const QSignalBlocker bloque(c);
        c->clear();
    }
    if (m_ecole) {
        for (const TChoixPersonne &c : ListeElevesBancaire(*m_ecole))
            cmbListeEleve->addItem(c.Libelle, c.Id);
        for (const TChoixPersonne &c : ListePersonnelBancaire(*m_ecole))
            cmbListePersonnel->addItem(c.Libelle, c.Id);
    }
    // Adding the first entry to an empty combo makes it current, so both lists are emptied after
    // filling; otherwise the first person would look chosen.
    AvVideListe(cmbListeEleve);
    AvVideListe(cmbListePersonnel);
    // A user who sees only his own account's lines books in its module only.
    cmbModule->setEnabled(!GlobalParams.FLG_LIMITA);
    lblPersonnel->hide();
    PlaceControlesModule();
}

// The fee pair and the staff pair occupy the same grid cells, so at most one of them may be
// visible: fees for module 1, staff for module 2, neither for module 3.
void TFrmAttributionVirement::PlaceControlesModule()
{
    lblFrais->setVisible(m_module == 1);
    cmbFrais->setVisible(m_module == 1);
    rbPersonnel->setVisible(m_module == 2);
    cmbListePersonnel->setVisible(m_module == 2);
    // Only the meal account has staff members.
    if (m_module != 2 && rbPersonnel->isChecked())
        rbEleveClick();
}

void TFrmAttributionVirement::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs on every show event, after Setup and ShowMovement when opened by the installed command. It
// rebuilds the module list and then restores the locks that ShowMovement had set.
void TFrmAttributionVirement::FormShow()
{
    {
        // Without the blocker, the first entry added would become current and cmbModuleChange
        // would set m_module to 1, losing the module given to Setup.
        const QSignalBlocker bloque(cmbModule);
        cmbModule->clear();
        cmbModule->addItems({QStringLiteral("Frais scolaire"), QStringLiteral("Repas")});
        if (GlobalParams.PRJ_GARDERI)
            cmbModule->addItem(QStringLiteral("Garderie"));
        // The index is the module number less one, so the order of the entries is fixed. If module
        // 3 was asked for while childcare is off, the list has two entries: min(3, 2) - 1 selects
        // index 1, and m_module is then read back as 2.
        cmbModule->setCurrentIndex(std::min(m_module, int(cmbModule->count())) - 1);
        m_module = cmbModule->currentIndex() + 1;
    }
    PlaceControlesModule();
    AfficheDecodage(false);
    // This enables the pupil list unconditionally, so the lock for a booked row has to come after
    // it. The tick is tested with isHidden, which reads the label's own flag as ShowMovement set
    // it.
    rbEleveClick();
    // A row already booked keeps its lists locked.
    if (!lblValide->isHidden()) {
        cmbListeEleve->setEnabled(false);
        cmbFrais->setEnabled(false);
    } else {
        cmbListeEleve->setFocus();
    }
}

// Shows a line and sets the locks from the selected tree row. A null line empties the labels and
// disables the assign button, which also covers a row that carries no line.
void TFrmAttributionVirement::ShowMovement(TExtrait *line)
{
    m_ligne = line;
    btnAttribuer->setEnabled(line != nullptr);
    if (!line) {
        for (QLabel *l : {lblDonneur, lblMontant, lblDate, lblCommunication, lblDestinataire, lblObjet})
            l->clear();
        return;
    }
    lblDonneur->setText(line->DONNEUR_ORDRE);
    lblMontant->setText(FormatMontantCourt(line->MONTANT) + QStringLiteral(" €"));
    lblDate->setText(line->DATE_VIREMENT.IsZero()
                         ? QString()
                         : line->DATE_VIREMENT.ToDate().toString(QStringLiteral("dd/MM/yyyy")));
    lblCommunication->setText(line->COMMUNICATION);
    DecodeCommunicationLigne();

    QTreeWidgetItem *ligne = m_virement ? m_virement->SelectedItem() : nullptr;
    // Column 5 of the row holds the person and column 6 the class. A text in column 5 is what
    // marks the line as booked: it shows the tick and locks the pupil and fee lists.
    const QString personne = ligne ? ligne->text(5) : QString();
    const bool aPersonne = !personne.isEmpty();
    if (aPersonne && cmbListeEleve->currentIndex() >= 0) {
        {
            // The name is only displayed here. With signals on, cmbListeEleveAutoComplete would
            // take it for a choice, empty the staff list and refill the fees.
            const QSignalBlocker bloque(cmbListeEleve);
            cmbListeEleve->setEditText(personne);
        }
        lblClasse->setText(ligne->text(6));
        cmbFrais->setEditable(true);
        // The booked fee is selected by identifier when the list has it; otherwise its label is
        // written as text, which is why the combo was made editable just before.
        if (const TFrais *frais = m_ecole ? m_ecole->GetFraisByExtrait(line->Id) : nullptr) {
            const int i = cmbFrais->findData(frais->Id);
            if (i >= 0)
                cmbFrais->setCurrentIndex(i);
            else
                cmbFrais->setEditText(frais->LIBELLE);
        }
    } else {
        cmbFrais->setEditable(false);
        AvVideListe(cmbListeEleve);
        lblClasse->clear();
        cmbFrais->setCurrentIndex(-1);
    }
    lblValide->setVisible(aPersonne);
    cmbListeEleve->setEnabled(!aPersonne);
    cmbFrais->setEnabled(!aPersonne);
    // The first call comes before the dialog is shown, when the list is not yet visible; FormShow
    // sets the focus in that case.
    if (cmbListeEleve->isEnabled() && cmbListeEleve->isVisible())
        cmbListeEleve->setFocus();
}

// The decode is done for each line shown, even while its rows are folded away, so btnDetailClick
// only has to switch their visibility.
void TFrmAttributionVirement::DecodeCommunicationLigne()
{
    if (!m_ligne || !m_ecole)
        return;
    const TDecodageCommunication d = DecodeCommunication(m_ligne->COMMUNICATION, AvRecherches(*m_ecole));
    lblDestinataire->setText(d.Destinataire);
    lblObjet->setText(d.Objet);
}

void TFrmAttributionVirement::btnDetailClick()
{
    AfficheDecodage(!m_detail);
}

int TFrmAttributionVirement::EleveId() const
{
    return AvIdChoisi(cmbListeEleve);
}

int TFrmAttributionVirement::PersonnelId() const
{
    return AvIdChoisi(cmbListePersonnel);
}

// Gives 0 both when nothing is selected and for the blank first entry, so 0 means "no particular
// fee" for Reserve.
int TFrmAttributionVirement::FraisId() const
{
    return cmbFrais->currentIndex() >= 0 ? cmbFrais->currentData().toInt() : 0;
}

// Choosing a pupil empties the staff list, so that only one person is chosen at a time, then loads
// that pupil's class and fees. A text that names nobody leaves everything as it is.
void TFrmAttributionVirement::cmbListeEleveChange()
{
    const int eleveId = EleveId();
    if (eleveId == 0)
        return;
    AvVideListe(cmbListePersonnel);
    TEleve *eleve = m_ecole ? m_ecole->GetEleveById(eleveId) : nullptr;
    lblClasse->setText(eleve && eleve->Classe ? eleve->Classe->GetLibelle() : QString());
    const QSignalBlocker bloque(cmbFrais);
    cmbFrais->clear();
    // The blank entry stays at index 0 so that the user can choose no fee. The first real fee is
    // preselected: two fees make three entries and select index 1, while a pupil without fees
    // stays on the blank at 0.
    cmbFrais->addItem(QString(), 0);
    if (m_ecole)
        for (const TFraisDeLEleve &f : GetListeFraisEleve(*m_ecole, eleveId))
            cmbFrais->addItem(f.Libelle, f.FraisId);
    cmbFrais->setCurrentIndex(cmbFrais->count() > 1 ? 1 : 0);
}

// Mirror of the pupil's handler: the pupil list is emptied, and the class with it, since a staff
// member has none.
void TFrmAttributionVirement::cmbListePersonnelChange()
{
    if (PersonnelId() == 0)
        return;
    AvVideListe(cmbListeEleve);
    lblClasse->clear();
}

// A name typed or completed in full chooses the person as the list does.
void TFrmAttributionVirement::cmbListeEleveAutoComplete()
{
    if (EleveId() != 0)
        cmbListeEleveChange();
}

void TFrmAttributionVirement::cmbListePersonnelAutoComplete()
{
    if (PersonnelId() != 0)
        cmbListePersonnelChange();
}

// Also called from FormShow and PlaceControlesModule, hence the explicit setChecked. Which list is
// enabled matters beyond display: btnAttribuerClick reads it to decide whom to book.
void TFrmAttributionVirement::rbEleveClick()
{
    rbEleve->setChecked(true);
    cmbListeEleve->setEnabled(true);
    AvVideListe(cmbListePersonnel);
    cmbListePersonnel->setEnabled(false);
}

void TFrmAttributionVirement::rbPersonnelClick()
{
    rbPersonnel->setChecked(true);
    cmbListePersonnel->setEnabled(true);
    AvVideListe(cmbListeEleve);
    cmbListeEleve->setEnabled(false);
    lblClasse->clear();
}

// The index is -1 while the list is empty; taking it would make the module 0.
void TFrmAttributionVirement::cmbModuleChange()
{
    if (cmbModule->currentIndex() < 0)
        return;
    m_module = cmbModule->currentIndex() + 1;
    PlaceControlesModule();
}

// Returns true only when the payment was recorded. An identifier of 0 means "not this kind of
// person"; with neither given, or a line already booked, it returns false without a message.
bool TFrmAttributionVirement::Reserve(int eleveId, int personnelId)
{
    if (!m_ecole || !m_ligne || (eleveId <= 0 && personnelId <= 0))
        return false;
    if (!PeutEcrire(AvDroitModule(m_module))) {
        ShowWarning(kRefusDroit);
        return false;
    }
    // A line carried by any payment of the year is booked already, whatever
    // the module: a second table would count it twice.
    if (m_ecole->GetTypeExtrait(m_ligne->Id) != 0)
        return false;
    TCibleReattribution cible;
    cible.Module = m_module;
    // A staff member takes precedence, so the target never carries two persons. The fee is passed
    // on for module 1 only; other modules send 0.
    cible.EleveId = personnelId > 0 ? 0 : eleveId;
    cible.PersonnelId = personnelId;
    try {
        return AttribueMouvement(*m_ecole, *m_ligne, cible, m_module == 1 ? FraisId() : 0).Fait;
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
    } catch (const EDatabaseError &e) {
        ShowError(e.Message());
        // Another workstation assigned it: the row shows to whom.
        if (e.Kind() == DbErrorKind::RowChanged && m_virement)
            if (TEleve *eleve = m_ecole->GetEleveByExtraitBase(m_ligne->Id))
                m_virement->ShowPupilInSelectedRow(eleve);
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

void TFrmAttributionVirement::btnAttribuerClick()
{
    if (m_ligne && m_ecole) {
        const int eleveId = EleveId();
        const int personnelId = PersonnelId();
        bool fait = false;
        bool pourPersonnel = false;
        // Both lists can be enabled at once for meals, because ShowMovement re-enables the pupil
        // list whatever radio button is checked. The chosen person then decides, the pupil first
        // and the staff member otherwise.
        if (cmbListeEleve->isEnabled()) {
            if (m_module == 3 || m_module == 1) {
                fait = Reserve(eleveId, 0);
            } else if (eleveId > 0) {
                fait = Reserve(eleveId, 0);
            } else if (personnelId > 0) {
                fait = Reserve(0, personnelId);
                pourPersonnel = true;
            }
        } else if (cmbListePersonnel->isEnabled() && m_module == 2) {
            fait = Reserve(0, personnelId);
            pourPersonnel = true;
        }
        // The row shows the person only once a payment carries the line.
        if (fait && m_virement) {
            if (pourPersonnel)
                m_virement->ShowStaffInSelectedRow(personnelId);
            else
                m_virement->ShowPupilInSelectedRow(m_ecole->GetEleveById(eleveId));
            // Column 7 must hold the module's label exactly as LibelleModuleExtrait gives it:
            // AvReattribue later turns that text back into a module number.
            if (QTreeWidgetItem *ligne = m_virement->SelectedItem())
                ligne->setText(7, LibelleModuleExtrait(m_module));
        }
        // Has to follow the writing of the row, because the tick and the locks are read from it.
        // The effect stays visible when there is no next row to step to.
        ShowMovement(m_ligne);
    }
    btnSuivantClick();
}

// Moves only within the same group: a group heading has no parent and a first child has index 0,
// and both stop here.
void TFrmAttributionVirement::btnPrecedentClick()
{
    if (!m_virement)
        return;
    QTreeWidgetItem *courant = m_virement->tvHistorique->currentItem();
    QTreeWidgetItem *groupe = courant ? courant->parent() : nullptr;
    if (!groupe || groupe->indexOfChild(courant) <= 0)
        return;
    m_virement->tvHistorique->setCurrentItem(groupe->child(groupe->indexOfChild(courant) - 1));
    ShowMovement(m_virement->SelectedLine());
}

// itemBelow follows what is displayed, so it skips folded children and can land on the next
// group's heading. The tree's current item must change before SelectedLine is read.
void TFrmAttributionVirement::btnSuivantClick()
{
    if (!m_virement)
        return;
    QTreeWidgetItem *courant = m_virement->tvHistorique->currentItem();
    QTreeWidgetItem *suivant = courant ? m_virement->tvHistorique->itemBelow(courant) : nullptr;
    if (!suivant)
        return;
    m_virement->tvHistorique->setCurrentItem(suivant);
    ShowMovement(m_virement->SelectedLine());
}

void TFrmAttributionVirement::btnFermerClick()
{
    accept();
}

namespace {

// Handles only rows whose payment lies in an earlier year. It checks the right, asks for a target,
// moves the line and reloads the history; each refusal or cancellation before the move leaves the
// data and the window unchanged.
void AvReattribue(TFrmVirement &w)
{
    TEcole *annee = w.Ecole();
    QTreeWidgetItem *item = w.SelectedItem();
    TExtrait *ligne = w.SelectedLine();
    if (!annee || !item || !ligne || w.SelectedState() != TEtatMouvement::AnneeAnterieure)
        return;
    if (!PeutEcrire(AvDroitModule(w.Module()))) {
        ShowWarning(kRefusDroit);
        return;
    }
    TFrmChangementMouvement dlg(&w);
    dlg.SetEcole(annee);
    dlg.SetGarderie(GlobalParams.PRJ_GARDERI);
    if (ShowModal(dlg) != QDialog::Accepted)
        return;
    if (dlg.Module() == 0) {
        ShowWarning(QStringLiteral("Vous n'avez pas sélectionné de module."));
        return;
    }
    // Exactly one of the pupil and staff identifiers is filled in below; the other keeps its
    // default.
    TCibleReattribution cible;
    cible.Module = dlg.Module();
    if (dlg.MemeEleve()) {
        // The same pupil may have left the school since the earlier payment, so the identifier is
        // looked up in the current year before it is accepted.
        const int id = w.SelectedEleveId();
        if (id <= 0 || !annee->GetEleveById(id)) {
            ShowWarning(QStringLiteral("Cet élève n'existe pas dans l'année en cours"));
            return;
        }
        cible.EleveId = id;
    } else if (dlg.PourPersonnel()) {
        if (dlg.PersonnelId() == 0) {
            ShowWarning(QStringLiteral("Vous n'avez pas sélectionné de membre du personnel"));
            return;
        }
        cible.PersonnelId = dlg.PersonnelId();
    } else {
        if (dlg.EleveId() == 0) {
            ShowWarning(QStringLiteral("Vous n'avez pas sélectionné d'élève"));
            return;
        }
        cible.EleveId = dlg.EleveId();
    }
    // The old module comes from the row's text, as the window's own module is not necessarily
    // where the earlier payment was made.
    const int ancienModule = ModuleOfRow(item->text(7));
    // Rows of the previous-year root hold lines of Y - 1; month rows lines
    // of Y whose payment lies in Y - 1. A list of its own year moves it, so
    // the window's lists are never changed behind its rows.
    const bool dePrecedente = item->parent() && item->parent()->text(8).toInt() == kGroupeAnneePrecedente;
    // For the school year 2024, a row under the previous-year root opens the lines of 2023, and a
    // row under a month those of 2024. The line is then found again by its identifier in this
    // separate list.
    TExtraits lignes(annee->AnneeScolaire - (dePrecedente ? 1 : 0));
    lignes.SetCompteDroit(AvCompteModule(w.Module()));
    TExtrait *aDeplacer = lignes.FindById(ligne->Id);
    if (!aDeplacer)
        return;
    TResultatReattribution r;
    try {
        r = ReassignMovement(lignes, *aDeplacer, ancienModule, cible, annee->AnneeScolaire,
                             ReservationDansAnnee(*annee), GlobalParams.PRJ_GARDERI);
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
        return;
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    if (!r.Fait) {
        ShowWarning(r.Message);
        return;
    }
    // Rows were deleted behind the previous year's cached payments.
    if (TEcole *precedente = w.AnneePrecedente()) {
        // The school fee payments are released by the year itself, while meals and childcare are
        // told to forget it through their own interface, which may be null. This comes before
        // LoadHistory so that the reload cannot meet stale payments.
        precedente->ReleasePaiementsFrais();
        for (TModulePaiement m : {TModulePaiement::Repas, TModulePaiement::Garderie})
            if (IPaiementsModule *autre = PaiementsModule(m))
                autre->Oublie(*precedente);
    }
    w.LoadHistory();
}

} // namespace

// Connects the main window to this code through three static callbacks, so it has to run before
// the window's assign, reassign and payer search commands are used.
void InstallAttributionVirement()
{
    TFrmVirement::SetAttribution([](TFrmVirement &w) {
        TExtrait *ligne = w.SelectedLine();
        if (!ligne || !w.Ecole())
            return;
        TFrmAttributionVirement dlg(&w);
        dlg.Setup(w.Ecole(), w.Module(), &w);
        dlg.ShowMovement(ligne);
        ShowModal(dlg);
    });
    TFrmVirement::SetReattribution(AvReattribue);
    // The payer is searched by the account number of the line's donor within the window's year;
    // without a year the answer is an empty list.
    TFrmVirement::SetRecherchePayeur([](TFrmVirement &w, const TExtrait &ligne) -> QStringList {
        return w.Ecole() ? SearchPayer(w.Ecole()->AnneeScolaire, ligne.NUM_CPT_DONNEUR) : QStringList();
    });
}
