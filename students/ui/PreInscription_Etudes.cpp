/*
 * Gathers the study choices of a pupil who is enrolling or changing class: site, class, grid,
 * sub-class, date, languages and philosophical course. The constructor builds the widgets once,
 * PrepareOperation sets the wording and the sites for the operation, then Charge copies a record
 * into the fields and Stocke copies them back. The class governs the grid: a new class empties and
 * refills the grid list, so the class must be set first. m_etat.Specialise decides which rows are
 * visible and whether a grid is required, and is read again each time the page is shown.
 */
#include "students/ui/PreInscription_Etudes.h"

#include "core/GridCodes.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/SchoolCombos.h"
#include "students/EtatPreInscription.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// One row of a fixed list: `texte` is what the user reads, `code` goes into the item's data and is
// what the record keeps.
struct TChoixEtudesPreInscription
{
    const char *texte;
    const char *code;
};

// The first row has an empty code, so index 0 means no choice. The codes are matched against
// stored records, so changing a letter would stop older records from finding their row; they are
// not all initials, Arabe being B.
const TChoixEtudesPreInscription kLanguesEtudesPreInscription[] = {
    {"", ""},         {"Néerlandais", "N"}, {"Anglais", "A"}, {"Allemand", "D"}, {"Espagnol", "E"},
    {"Italien", "I"}, {"Russe", "R"},       {"Chinois", "C"}, {"Arabe", "B"}};
// Codes are unique within one list only: C is Catholique here and Chinois among the languages, E
// is E.P.A. here and Espagnol there. A code therefore has no meaning without its list.
const TChoixEtudesPreInscription kCoursEtudesPreInscription[] = {
    {"", ""},           {"Morale", "M"},     {"Catholique", "C"}, {"Islamique", "I"}, {"Israélite", "J"},
    {"Orthodoxe", "O"}, {"Protestant", "P"}, {"E.P.A.", "E"},     {"CPC", "D"}};

// N is deduced from the array, so a row added to a table needs no count changed. The texts are
// read as UTF-8 for the sake of their accents.
template <std::size_t N>
void RemplitEtudesPreInscription(QComboBox *combo, const TChoixEtudesPreInscription (&choix)[N])
{
    combo->clear();
    for (const auto &c : choix)
        combo->addItem(QString::fromUtf8(c.texte), QString::fromUtf8(c.code));
    combo->setCurrentIndex(0);
}

// The row of a stored code; the empty row when the list lacks it.
void ChoisitCodeEtudesPreInscription(QComboBox *combo, const QString &code)
{
    const int i = combo->findData(code);
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

// Gives an empty string both for the blank row and for a combo with no current row.
QString CodeEtudesPreInscription(const QComboBox *combo)
{
    return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
}

// The item data is a bare pointer to the school's own TImplantation, not a copy, so it is good
// only while that collection keeps the object. It was stored as void * and must be read back as
// that same type.
const TImplantation *SiteEtudesPreInscription(const QComboBox *combo)
{
    return combo->currentIndex() < 0
               ? nullptr
               : static_cast<const TImplantation *>(combo->currentData().value<void *>());
}

} // namespace

TPagePreInscriptionEtudes::TPagePreInscriptionEtudes(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wpInformationEtudes"));
    auto *grille = new QGridLayout(this);
    // `ligne` is the next free grid row. `etiquette` leaves it alone and `combo` moves it on, so a
    // label placed beside a combo just added uses `ligne - 1`: the header takes row 0, the site
    // row 1, the class row 2, then `ligne` is 3 and lblAnnee goes to row 2.
    int ligne = 0;
    auto etiquette = [&](const QString &texte) {
        auto *l = new QLabel(texte, this);
        grille->addWidget(l, ligne, 0);
        return l;
    };
    // `lbl` hands the label back to callers that must reach it later: the language labels are
    // hidden together with their combos.
    auto combo = [&](const char *nom, const QString &texte, QLabel **lbl = nullptr) {
        QLabel *l = etiquette(texte);
        if (lbl)
            *lbl = l;
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(nom));
        grille->addWidget(c, ligne++, 1);
        return c;
    };

    lblEntete = new QLabel(this);
    lblEntete->setObjectName(QStringLiteral("lblEntete"));
    grille->addWidget(lblEntete, ligne++, 0, 1, 3);
    cmbImplantation = combo("cmbImplantation", QStringLiteral("Implantation :"));
    cmbCodeClasse = combo("cmbCodeClasse", QStringLiteral("Code Classe:"));
    cmbCodeClasse->setMaxCount(100000);
    lblAnnee = new QLabel(this);
    lblAnnee->setObjectName(QStringLiteral("lblAnnee"));
    grille->addWidget(lblAnnee, ligne - 1, 2);
    cmbCodeGrille = combo("cmbCodeGrille", QStringLiteral("Code Grille:"));
    lblGrille = new QLabel(this);
    lblGrille->setObjectName(QStringLiteral("lblGrille"));
    grille->addWidget(lblGrille, ligne - 1, 2);
    etiquette(QStringLiteral("Sous classe:"));
    edSousClasse = new QLineEdit(this);
    edSousClasse->setObjectName(QStringLiteral("edSousClasse"));
    LieAColonne(edSousClasse, QStringLiteral("ETUDES"), QStringLiteral("SOUS_CLASSE"));
    // textEdited is sent for the user's typing and not for setText, so the correction does not
    // call itself. Text already in capitals is left alone, because setText would send the cursor
    // to the end.
    connect(edSousClasse, &QLineEdit::textEdited, edSousClasse, [this](const QString &t) {
        if (t != t.toUpper())
            edSousClasse->setText(t.toUpper());
    });
    grille->addWidget(edSousClasse, ligne++, 1);
    lblDateInscription = etiquette(QStringLiteral("Date d'inscription:"));
    dtInscription = new QDateEdit(this);
    dtInscription->setObjectName(QStringLiteral("dtInscription"));
    dtInscription->setCalendarPopup(true);
    dtInscription->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    grille->addWidget(dtInscription, ligne++, 1);
    cmbLM1 = combo("cmbLM1", QStringLiteral("LM I:"), &lblLM1);
    cmbLM2 = combo("cmbLM2", QStringLiteral("LM II:"), &lblLM2);
    cmbLM3 = combo("cmbLM3", QStringLiteral("LM III:"), &lblLM3);
    cmbReligion = combo("cmbReligion", QStringLiteral("Choix Philosophique:"));

    // The two boxes and their label share one container, so a single setVisible shows or hides the
    // whole row.
    pnlTypeMaturite = new QWidget(this);
    pnlTypeMaturite->setObjectName(QStringLiteral("pnlTypeMaturite"));
    auto *ligneType = new QHBoxLayout(pnlTypeMaturite);
    ligneType->setContentsMargins(0, 0, 0, 0);
    ligneType->addWidget(new QLabel(QStringLiteral("Type / Maturité:"), pnlTypeMaturite));
    edType = new QLineEdit(pnlTypeMaturite);
    edType->setObjectName(QStringLiteral("edType"));
    edMaturite = new QLineEdit(pnlTypeMaturite);
    edMaturite->setObjectName(QStringLiteral("edMaturite"));
    // Shown on the specialised layout, not stored: the two characters are
    // the form's own boxes.
    for (QLineEdit *e : {edType, edMaturite}) {
        e->setMaxLength(2);
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper())
                e->setText(t.toUpper());
        });
        ligneType->addWidget(e);
    }
    grille->addWidget(pnlTypeMaturite, ligne++, 0, 1, 3);
    grille->setRowStretch(ligne, 1);

    for (QComboBox *c : {cmbLM1, cmbLM2, cmbLM3})
        RemplitEtudesPreInscription(c, kLanguesEtudesPreInscription);
    RemplitEtudesPreInscription(cmbReligion, kCoursEtudesPreInscription);
    SetControlColour(cmbCodeClasse, RequiredColour());
    SetControlColour(cmbImplantation, Qt::white);
    RemplitClasses();

    // Connected after the lists are filled, so that filling them does not run the handlers on a
    // half-built page. PrepareOperation comes last because it touches nearly all the widgets; this
    // first call gives the enrolment wording and an empty site list.
    connect(cmbCodeClasse, &QComboBox::currentIndexChanged, this,
            &TPagePreInscriptionEtudes::cmbCodeClasseChange);
    connect(cmbCodeGrille, &QComboBox::currentIndexChanged, this,
            &TPagePreInscriptionEtudes::cmbCodeGrilleChange);
    PrepareOperation(nullptr, false, TDateTime());
}

// The match is on the whole code: P3 needs no grid, while a code outside the nine, even an empty
// one, needs one unless the pupil is specialised.
bool TPagePreInscriptionEtudes::GrilleRequise(const QString &classeCode, bool specialise)
{
    static const QStringList facultatives = {
        QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3"),
        QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
        QStringLiteral("P4"), QStringLiteral("P5"), QStringLiteral("P6")};
    return !specialise && !facultatives.contains(classeCode);
}

// Keeps the chosen class by its text, since its row number may change. The signals are blocked so
// that the refill leaves the grid list and its choice untouched. A class no longer listed gives
// -1, hence no choice.
void TPagePreInscriptionEtudes::RemplitClasses()
{
    const QString avant = cmbCodeClasse->currentText();
    const QSignalBlocker bloque(cmbCodeClasse);
    FillClassCombo(cmbCodeClasse);
    cmbCodeClasse->setCurrentIndex(cmbCodeClasse->findText(avant));
}

// Sets the page for one operation and must run before Charge, which looks for the record's site
// among the rows added here. A null `travail` leaves the site list empty, and an invalid `date`
// leaves the date shown as it was.
void TPagePreInscriptionEtudes::PrepareOperation(TEcole *travail, bool changementClasse, TDateTime date)
{
    if (changementClasse) {
        m_titre = QStringLiteral("Cet écran vous permet de changer un élève de classe");
        m_sousTitre = QStringLiteral("Le changement de classe sera gardé dans l'historique des études");
        lblDateInscription->setText(QStringLiteral("Date du changement:"));
        lblEntete->setText(QStringLiteral("Informations relatives à la nouvelle classe :"));
    } else {
        m_titre = QStringLiteral("Informations relatives aux choix de classe et d'options");
        m_sousTitre = QStringLiteral(
            "Cette étape permet de spécifier les informations relatives au choix d'étude de l'élève");
        lblDateInscription->setText(QStringLiteral("Date d'inscription:"));
        lblEntete->setText(QStringLiteral("Informations relatives au choix d'étude :"));
    }
    if (date.ToDate().isValid())
        dtInscription->setDate(date.ToDate());

    cmbImplantation->clear();
    if (travail && travail->Implantations)
        for (int i = 0; i < travail->Implantations->Count(); ++i) {
            // An obsolete site is not offered, so a record naming one finds no row in Charge.
            TImplantation *site = travail->Implantations->GetItem(i);
            if (!site->OBSOLETE)
                cmbImplantation->addItem(site->GetDisplayName(), QVariant::fromValue<void *>(site));
        }
    // Qt makes the first item added to an empty combo the current one; this undoes it, so that the
    // user chooses the site.
    cmbImplantation->setCurrentIndex(-1);
    // A school of one site has nothing to choose: the row gets the site in use.
    SetControlColour(cmbImplantation, cmbImplantation->count() > 0 ? RequiredColour() : QColor(Qt::white));
    AppliqueDisposition();
}

// Specialised pupils get the type and maturity row in place of the languages, and the grid is
// disabled. Hiding a combo does not empty it: Stocke reads the languages on either layout.
void TPagePreInscriptionEtudes::AppliqueDisposition()
{
    const bool specialise = m_etat.Specialise;
    for (QWidget *w : std::initializer_list<QWidget *>{lblLM1, lblLM2, lblLM3, cmbLM1, cmbLM2, cmbLM3})
        w->setVisible(!specialise);
    pnlTypeMaturite->setVisible(specialise);
    cmbCodeGrille->setEnabled(!specialise);
    lblGrille->setEnabled(!specialise);
    CouleurGrille();
}

// The colour depends on both the class and the specialised flag, so it is set again whenever
// either is handled: in cmbCodeClasseChange and in AppliqueDisposition.
void TPagePreInscriptionEtudes::CouleurGrille()
{
    SetControlColour(cmbCodeGrille, GrilleRequise(cmbCodeClasse->currentText(), m_etat.Specialise)
                                        ? RequiredColour()
                                        : QColor(Qt::white));
}

// Rebuilds what depends on the class: year label, grid list and grid colour. An empty class leaves
// the grid list empty.
void TPagePreInscriptionEtudes::cmbCodeClasseChange()
{
    const QString classe = cmbCodeClasse->currentText();
    lblAnnee->setText(GridCodeToYearLabel(classe));
    lblGrille->clear();
    {
        // Clearing and filling would each send index changes and run cmbCodeGrilleChange on
        // passing choices. As that handler is silenced, lblGrille is cleared by hand above.
        const QSignalBlocker bloque(cmbCodeGrille);
        cmbCodeGrille->clear();
        if (!classe.isEmpty())
            FillClassActiveGridsCombo(cmbCodeGrille, classe);
        cmbCodeGrille->setCurrentIndex(-1);
    }
    CouleurGrille();
}

// The label needs the class as well as the grid code, so it is right only once the class combo has
// its final value.
void TPagePreInscriptionEtudes::cmbCodeGrilleChange()
{
    const QString grilleCode = cmbCodeGrille->currentText();
    lblGrille->setText(
        grilleCode.isEmpty() ? QString() : GetCodeOptionGrpGrille(cmbCodeClasse->currentText(), grilleCode));
}

void TPagePreInscriptionEtudes::Efface()
{
    // Qt sends no signal when the index is already -1, so the handler is called directly to make
    // sure the grid list and labels are emptied too. The date is left as it is.
    cmbCodeClasse->setCurrentIndex(-1);
    cmbCodeClasseChange();
    edSousClasse->clear();
    cmbImplantation->setCurrentIndex(-1);
    // These lists have a blank row at index 0, unlike the class and the site, where no choice is
    // -1.
    for (QComboBox *c : {cmbLM1, cmbLM2, cmbLM3, cmbReligion})
        c->setCurrentIndex(0);
    edType->clear();
    edMaturite->clear();
}

// The order matters: choosing the class empties the grid list, so a grid set before it would be
// lost.
void TPagePreInscriptionEtudes::Charge(const TDonneesInscription &donnees)
{
    const TEtudesInscription &e = donnees.Etudes;
    // Sites are matched by code, not by pointer, as the record holds only the code. With no match
    // `site` stays -1 and the row shows no choice.
    int site = -1;
    for (int i = 0; i < cmbImplantation->count(); ++i) {
        auto *s = static_cast<const TImplantation *>(cmbImplantation->itemData(i).value<void *>());
        if (s && s->CODE_IMPLANTATION == e.CodeImplantation)
            site = i;
    }
    cmbImplantation->setCurrentIndex(site);
    cmbCodeClasse->setCurrentIndex(cmbCodeClasse->findText(e.ClasseCode));
    // Called directly because a record with the same class as the one shown changes no index and
    // sends no signal. When the signal was sent, this merely builds the same list again. The grid
    // handler is called below for the same reason.
    cmbCodeClasseChange();
    cmbCodeGrille->setCurrentIndex(cmbCodeGrille->findText(e.GrilleCode));
    cmbCodeGrilleChange();
    edSousClasse->setText(e.SousClasse);
    ChoisitCodeEtudesPreInscription(cmbLM1, e.Langue1);
    ChoisitCodeEtudesPreInscription(cmbLM2, e.Langue2);
    ChoisitCodeEtudesPreInscription(cmbLM3, e.Langue3);
    ChoisitCodeEtudesPreInscription(cmbReligion, e.Religion);
    if (e.Inscription.ToDate().isValid())
        dtInscription->setDate(e.Inscription.ToDate());
}

// Overwrites the study fields it handles, with an empty site code when no site is chosen.
// Sub-class spaces are trimmed at both ends.
void TPagePreInscriptionEtudes::Stocke(TDonneesInscription &donnees) const
{
    TEtudesInscription &e = donnees.Etudes;
    e.ClasseCode = cmbCodeClasse->currentText();
    e.GrilleCode = cmbCodeGrille->currentText();
    e.SousClasse = edSousClasse->text().trimmed();
    const TImplantation *site = SiteEtudesPreInscription(cmbImplantation);
    e.CodeImplantation = site ? site->CODE_IMPLANTATION : QString();
    e.Inscription = TDateTime::FromDate(dtInscription->date());
    e.Langue1 = CodeEtudesPreInscription(cmbLM1);
    e.Langue2 = CodeEtudesPreInscription(cmbLM2);
    e.Langue3 = CodeEtudesPreInscription(cmbLM3);
    e.Religion = CodeEtudesPreInscription(cmbReligion);
    // Derived from the first letter of the class and not asked of the user: M2 and P5 give true,
    // an empty code or one starting with a digit gives false.
    e.Fondamental = e.ClasseCode.startsWith(QLatin1Char('M')) || e.ClasseCode.startsWith(QLatin1Char('P'));
}

// Previous is allowed even with required fields empty, so the user can go back from a half-filled
// page; Next depends on the check.
bool TPagePreInscriptionEtudes::PeutQuitter(bool enAvant)
{
    return !enAvant || CheckRequiredControls(this);
}

// The specialised flag lives in the wizard's state and may have changed since the page was last
// seen, so the layout is worked out afresh in both directions.
void TPagePreInscriptionEtudes::Montre(bool enAvant)
{
    Q_UNUSED(enAvant);
    AppliqueDisposition();
}
