/*
 * Shows the first and second responsable of a pupil on two pages of the record window and stores
 * what may be changed there. The constructors lay out the rows, tie the boxes to their columns and
 * connect the handlers; AuAffichage fills the country combo, which Charge needs filled before it
 * can select a country. Charge copies the address record into the controls and ends with the
 * Lumeval panel. The first page stores small groups of fields as each box is left, while the
 * second rewrites the recorded address as a whole, apart from the NISS. The first page also fills
 * the window's cdsInfoEleve, from which the Lumeval panel takes the names.
 */
#include "students/ui/Etudiant_Responsables.h"

#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Class_Pays.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/SchoolCombos.h"
#include "model/student/Class_Eleve.h"
#include "students/ui/Etudiant_DonneesGenerales.h"
#include "students/ui/Etudiant_Lumeval.h"
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/SaisieVerrouillee.h"
#include "students/ui/TexteAffiche.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// The national numbers are shown as the administration writes them.
QString RsSansBlancs(QString texte)
{
    // Works on the by-value copy, so the record keeps its spaces: "12 34" is shown as "1234".
    texte.remove(QLatin1Char(' '));
    return texte;
}

// Drops characters below code 32, such as a tab or line break pasted with an address: "a", tab,
// "b" becomes "ab". Ordinary spaces are code 32 and stay.
QString RsSansControles(const QString &texte)
{
    QString propre;
    propre.reserve(texte.size());
    for (QChar c : texte)
        if (c.unicode() >= 32)
            propre += c;
    return propre;
}

QString RsRaisonDonneesAdministration()
{
    return QStringLiteral("Modifiable uniquement par l'importation des données de l'administration (SIEL)");
}

QString RsRaisonZoneTelephones()
{
    return QStringLiteral("Modifiable uniquement quand le paramètre OPENZONE de l'école ouvre ces téléphones ; "
                          "sinon par la modification des données d'inscription");
}

// The text depends on SIEL_MAIL because cbEMail unlocks the mail box only when that setting is
// off; naming the check box otherwise would mislead the user.
QString RsRaisonMail()
{
    return GlobalParams.SIEL_MAIL
               ? QStringLiteral("Modifiable uniquement par l'importation des données de l'administration (SIEL)")
               : QStringLiteral("Modifiable uniquement après avoir coché « Communication e-mail »");
}

QString RsRaisonSms()
{
    return QStringLiteral("Modifiable uniquement après avoir coché « Communication SMS »");
}

// Touches the font only when the weight really changes, since setFont makes Qt update the box even
// for a call that brings nothing new.
void RsPoliceGrasse(QLineEdit *box, bool grasse)
{
    QFont f = box->font();
    if (f.bold() != grasse) {
        f.setBold(grasse);
        box->setFont(f);
    }
}

// The country of a code in a country combo (filled from the shared country
// table): the school's own label when the combo holds it, else the table's
// name of the code; the empty entry when neither knows the code.
void RsChoisitPays(QComboBox *combo, TEcole *ecole, const QString &code)
{
    const QString libelle = ecole && ecole->GetListePays() ? ecole->GetListePays()->GetLibelle(code) : QString();
    // MatchFixedString compares whole entries without regard to case, so a label typed in capitals
    // still finds its entry.
    int index = libelle.isEmpty() ? -1 : combo->findText(libelle, Qt::MatchFixedString);
    // Second attempt, by the shared table: the code " be " is looked up as "BE". A blank code
    // skips this and ends on the first entry.
    if (index < 0 && !code.trimmed().isEmpty()) {
        const QString nom = CountryNameOfCode(code.trimmed().toUpper());
        index = nom.isEmpty() ? -1 : combo->findText(nom, Qt::MatchFixedString);
    }
    const QSignalBlocker bloque(combo);
    // Falls back to entry 0, or to -1 when the combo has no entries at all.
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

// Builds a combo that displays a country and accepts no change; Charge selects its entry through
// RsChoisitPays.
QComboBox *RsComboPays(QWidget *parent, const char *nom)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(nom));
    // Tab can reach the combo, but a click or the mouse wheel does not give it the focus.
    combo->setFocusPolicy(Qt::TabFocus);
    TCrochetSaisie::Installe(combo)->RefuseSaisie = true;
    // Choosing would change nothing: the country is shown, not offered.
    VerrouilleSaisie(combo, true, RaisonDonneesInscription());
    return combo;
}

// The rows of a page: a caption and its control.
class TRsGrille
{
public:
    // The layout is installed on the page, which then owns it, so this helper can be a local of
    // the constructor. Column 1 takes the spare width; captions and side boxes keep their own.
    explicit TRsGrille(QWidget *page) : m_page(page), m_grille(new QGridLayout(page)) { m_grille->setColumnStretch(1, 1); }

    // Creates a box, locks it if asked and adds it as the next row. A longueur of 0 means no limit
    // on the length.
    QLineEdit *Edit(const char *nom, const QString &libelle, bool lectureSeule, int longueur = 0)
    {
        auto *e = new QLineEdit(m_page);
        e->setObjectName(QString::fromLatin1(nom));
        VerrouilleSaisie(e, lectureSeule, RaisonDonneesInscription());
        if (longueur > 0)
            e->setMaxLength(longueur);
        Ligne(libelle, e);
        return e;
    }

    // Puts the caption in column 0, the control in column 1 and an optional widget in column 2. An
    // empty caption creates no label, which suits check boxes that carry their own text.
    void Ligne(const QString &libelle, QWidget *controle, QWidget *apres = nullptr)
    {
        if (!libelle.isEmpty()) {
            auto *l = new QLabel(libelle, m_page);
            // The buddy gives the focus to the control when the caption holds a mnemonic, as
            // "&Pays:" does.
            l->setBuddy(controle);
            m_grille->addWidget(l, m_ligne, 0);
        }
        m_grille->addWidget(controle, m_ligne, 1);
        if (apres)
            m_grille->addWidget(apres, m_ligne, 2);
        ++m_ligne;
    }

    // Must come last. On the first page rows 0 to 18 are taken, so the panel spans the three
    // columns of row 19 and row 20 absorbs the spare height, keeping the fields together at the
    // top.
    void Fin(QWidget *panneau)
    {
        m_grille->addWidget(panneau, m_ligne++, 0, 1, 3);
        m_grille->setRowStretch(m_ligne, 1);
    }

private:
    QWidget *m_page;
    QGridLayout *m_grille;
    // Next free row; Ligne and Fin move it on, so rows appear in the order of the calls.
    int m_ligne = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// First responsable

TPageResponsable1::TPageResponsable1(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    TRsGrille g(this);
    edNomResp = g.Edit("edNomResp", QStringLiteral("Nom:"), true);
    edPrenomResp = g.Edit("edPrenomResp", QStringLiteral("Prénom:"), true);
    edAdresse = g.Edit("edAdresse", QStringLiteral("Adresse:"), true);
    edNumero = g.Edit("edNumero", QStringLiteral("Numéro:"), true);
    edBoite = g.Edit("edBoite", QStringLiteral("Boîte:"), true);
    edCodePostal = g.Edit("edCodePostal", QStringLiteral("Code postal:"), true);
    edLocalite = g.Edit("edLocalite", QStringLiteral("Localité:"), true);
    cmbPays = RsComboPays(this, "cmbPays");
    g.Ligne(QStringLiteral("&Pays:"), cmbPays);
    edQualiteResp = g.Edit("edQualiteResp", QStringLiteral("Qualité:"), false);
    edTelDomicile = g.Edit("edTelDomicile", QStringLiteral("Téléphone 1:"), false);
    edTelBureau = g.Edit("edTelBureau", QStringLiteral("Téléphone 2:"), false);
    edTelephone3 = g.Edit("edTelephone3", QStringLiteral("Téléphone 3:"), true);
    // Edit has already locked the box with the general reason; this second call gives the reason
    // that applies to this phone.
    VerrouilleSaisie(edTelephone3, true, RsRaisonDonneesAdministration());
    cbSms = new QCheckBox(QStringLiteral("Communication SMS"), this);
    cbSms->setObjectName(QStringLiteral("cbSms"));
    g.Ligne(QString(), cbSms);
    cmbSms = new QComboBox(this);
    cmbSms->setObjectName(QStringLiteral("cmbSms"));
    // Editable, so that a number other than the listed phones can be entered; NoInsert keeps such
    // a number out of the list.
    cmbSms->setEditable(true);
    cmbSms->setInsertPolicy(QComboBox::NoInsert);
    // Starts locked; cbSms opens it.
    VerrouilleSaisie(cmbSms, true, RsRaisonSms());
    g.Ligne(QStringLiteral("SMS:"), cmbSms);
    cbEMail = new QCheckBox(QStringLiteral("Communication e-mail"), this);
    cbEMail->setObjectName(QStringLiteral("cbEMail"));
    g.Ligne(QString(), cbEMail);
    edMail = g.Edit("edMail", QStringLiteral("Courriel:"), false);
    edRegistreResponsable1 = g.Edit("edRegistreResponsable1", QStringLiteral("NISS:"), false);
    edMailParent = g.Edit("edMailParent", QString(), false);
    edGsmParent = g.Edit("edGsmParent", QString(), false);
    // Both boxes are hidden but still filled by Charge and wired to edGsmParentExit, which stores
    // them together. Their rows stay counted in the grid.
    edMailParent->hide();
    edGsmParent->hide();
    // Pairs each box with its column in ADRESSE. The column name can differ from the record's
    // field: edCodePostal shows CODE_POSTAL but is tied to CODE_POSTAL2.
    for (auto [edit, colonne] : std::initializer_list<std::pair<QLineEdit *, const char *>>{
         {edNomResp, "NOM_RESP"}, {edPrenomResp, "PRENOM_RESP"}, {edAdresse, "ADRESSE"},
          {edNumero, "NUMERO"}, {edBoite, "NUM_BOITE"}, {edCodePostal, "CODE_POSTAL2"}, {edLocalite, "LOCALITE"},
          {edQualiteResp, "QUALITE_RESP"}, {edTelDomicile, "TEL_DOMICILE"}, {edTelBureau, "TEL_BUREAU"},
          {edTelephone3, "TELEPHONE3"}, {edRegistreResponsable1, "RESPONSABLE1_NISS"}, {edMailParent, "MAIL"},
          {edGsmParent, "TEL_GSM"}})
        LieAColonne(edit, QStringLiteral("ADRESSE"), QLatin1String(colonne));
    LieAColonne(cmbSms, QStringLiteral("ADRESSE"), QStringLiteral("TEL_SMS"));
    // With the Siel mail the box shows the family's address of the registration, read only.
    LieAColonne(edMail, GlobalParams.SIEL_MAIL ? QStringLiteral("ADRESSE") : QStringLiteral("INFO_ELEVE"),
                QStringLiteral("MAIL"));
    panLMVResp1 = new TPanneauLumeval(fenetre, false, this);
    g.Fin(panLMVResp1);

    // Qt emits editingFinished on Enter as well as on loss of focus, so both ways of leaving a box
    // store it.
    connect(edQualiteResp, &QLineEdit::editingFinished, this, [this] { edQualiteRespExit(); });
    connect(edTelDomicile, &QLineEdit::editingFinished, this, [this] { edTelDomicileExit(); });
    connect(edTelBureau, &QLineEdit::editingFinished, this, [this] { edTelBureauExit(); });
    for (QLineEdit *box : {edQualiteResp, edTelDomicile, edTelBureau})
        TCrochetSaisie::Installe(box)->Entree = [box] { TPageDonneesGenerales::edLieuNaissanceEnter(box); };
    connect(cbEMail, &QCheckBox::clicked, this, [this] { cbEMailMouseUp(); });
    connect(edMail, &QLineEdit::editingFinished, this, [this] { edMailExit(); });
    connect(edMail, &QLineEdit::returnPressed, this, [this] { edMailKeyDown(); });
    // Choosing an entry, pressing Enter and leaving the combo all lead to cmbSmsClick, the leaving
    // by way of cmbSmsExit. The activated signal is not emitted when Charge sets the index.
    connect(cmbSms, &QComboBox::activated, this, [this] { cmbSmsClick(); });
    connect(cmbSms->lineEdit(), &QLineEdit::returnPressed, this, [this] { cmbSmsClick(); });
    TCrochetSaisie::Installe(cmbSms)->Sortie = [this] { cmbSmsExit(); };
    connect(cbSms, &QCheckBox::clicked, this, [this] { cbSmsClick(); });
    connect(edMailParent, &QLineEdit::editingFinished, this, [this] { edGsmParentExit(); });
    connect(edGsmParent, &QLineEdit::editingFinished, this, [this] { edGsmParentExit(); });
    connect(edRegistreResponsable1, &QLineEdit::editingFinished, this, [this] { edRegistreResponsable1Exit(); });
    connect(edRegistreResponsable1, &QLineEdit::returnPressed, this, [this] { edRegistreResponsable1KeyDown(); });
    // Unlike textChanged, textEdited ignores text set by the program, so loading a pupil does not
    // count as typing.
    connect(edRegistreResponsable1, &QLineEdit::textEdited, this, [this] { edRegistreResponsable1Change(); });
}

void TPageResponsable1::AuAffichage()
{
    FillCountryCombo(cmbPays);
    // The school opens the two phones to the secretariat by its setting.
    const bool telephonesFermes = GlobalParams.OPENZONE == 0;
    // The quality box is not in this list: OPENZONE governs the two phones only.
    for (QLineEdit *telephone : {edTelDomicile, edTelBureau})
        VerrouilleSaisie(telephone, telephonesFermes, RsRaisonZoneTelephones());
}

// Expects a pupil in the window, since the record is read at once. The steps depend on each other:
// cdsInfoEleve is filled before the Lumeval panel reads it, and the check boxes are set before the
// locks that follow them.
void TPageResponsable1::Charge()
{
    TFrmEtudiant &f = Fenetre();
    VerrouilleSaisie(this, !f.PeutModifier(), RaisonSansDroitModification());
    TEleve &e = *f.Eleve();
    const tAdresseEleve a = e.GetAdresse();
    TInfoEleveAffiche &affiche = f.cdsInfoEleve;
    affiche.ADRESSE = a.ADRESSE;
    affiche.NUMERO = a.NUMERO;
    affiche.BOITE = a.NUM_BOITE;
    affiche.CODE_POSTAL = a.CODE_POSTAL;
    affiche.LOCALITE = a.LOCALITE;
    affiche.CodePays = a.CODE_PAYS;
    affiche.TEL_DOMICILE = a.TEL_DOMICILE;
    affiche.TEL_BUREAU = a.TEL_BUREAU;
    // A pupil of age is his own first responsable.
    affiche.NOM_RESPONSABLE = a.NomDestinataire;
    // Together with the name above, this is what TLumevalEtudiant compares with the pupil's own
    // name and checks before it opens an access.
    affiche.PRENOM_RESPONSABLE = a.PrenomDestinataire;

    AfficheTexte(edNomResp, affiche.NOM_RESPONSABLE);
    AfficheTexte(edPrenomResp, affiche.PRENOM_RESPONSABLE);
    AfficheTexte(edAdresse, a.ADRESSE);
    AfficheTexte(edNumero, a.NUMERO);
    AfficheTexte(edBoite, a.NUM_BOITE);
    AfficheTexte(edCodePostal, a.CODE_POSTAL);
    AfficheTexte(edLocalite, a.LOCALITE);
    RsChoisitPays(cmbPays, f.Ecole(), a.CODE_PAYS);
    AfficheTexte(edQualiteResp, a.QUALITE_RESP);
    AfficheTexte(edTelDomicile, a.TEL_DOMICILE);
    AfficheTexte(edTelBureau, a.TEL_BUREAU);
    AfficheTexte(edTelephone3, a.TELEPHONE3);
    // Bold left from the pupil shown before must not suggest that this one's number was just
    // confirmed.
    for (QLineEdit *box : {edQualiteResp, edTelDomicile, edTelBureau, edRegistreResponsable1})
        RsPoliceGrasse(box, false);

    {
        // Rebuilding the list would otherwise emit the combo's index and text signals while the
        // pupil is still being loaded.
        const QSignalBlocker bloque(cmbSms);
        QStringList telephones;
        // Blank phones are left out: with a first phone, an empty second and a third, the list has
        // two entries.
        for (const QString &tel : {a.TEL_DOMICILE, a.TEL_BUREAU, a.TELEPHONE3})
            if (!tel.trimmed().isEmpty())
                telephones << tel;
        // The same phones as the pupil shown before keep their list.
        bool memes = cmbSms->count() == telephones.size();
        // Stops at the first difference; when the counts already differ the loop does not run at
        // all.
        for (int i = 0; memes && i < telephones.size(); ++i)
            memes = cmbSms->itemText(i) == telephones.at(i);
        if (!memes) {
            cmbSms->clear();
            cmbSms->addItems(telephones);
        } else if (cmbSms->currentIndex() != (telephones.isEmpty() ? -1 : 0)) {
            // Goes back to the first phone, or to no entry for an empty list, because the user may
            // have chosen another one for the previous pupil.
            cmbSms->setCurrentIndex(telephones.isEmpty() ? -1 : 0);
        }
        // Has to come last: clearing the list, adding entries or moving the index replaces the
        // edit text, and the stored SMS number need not be one of the listed phones.
        cmbSms->setEditText(a.TEL_SMS);
    }
    // There is no separate flag: a stored SMS number is what makes the box checked. setChecked
    // does not emit clicked, so cbSmsClick does not run.
    cbSms->setChecked(!a.TEL_SMS.isEmpty());
    VerrouilleSaisie(cmbSms, !cbSms->isChecked(), RsRaisonSms());

    // Remembers the mail as loaded; SetMailIfNoSielMail receives it as second argument beside the
    // new text.
    m_mailAffiche = e.GetMail();
    AfficheTexte(edMail, m_mailAffiche);
    // Locked again at every load, even when a mail is present; checking cbEMail opens it if
    // SIEL_MAIL is off.
    VerrouilleSaisie(edMail, true, RsRaisonMail());
    // With SIEL_MAIL the box reflects the recorded flag; without it, the mere presence of a mail.
    cbEMail->setChecked(GlobalParams.SIEL_MAIL ? a.FLG_RESPONSABLE1_MAIL == 1 : !edMail->text().isEmpty());

    AfficheTexte(edRegistreResponsable1, RsSansBlancs(a.RESPONSABLE1_NISS));
    AfficheTexte(edMailParent, a.MAIL);
    AfficheTexte(edGsmParent, a.TEL_GSM);
    // Kept at the end, because Remplit compares the names put into cdsInfoEleve above.
    TLumevalEtudiant::De(f).Remplit(false);
}

// SetContactResponsable1 takes the three values together, so leaving one box also sends the other
// two as they are displayed.
void TPageResponsable1::EcritQualiteTelephones()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    try {
        f.Eleve()->SetContactResponsable1(edQualiteResp->text(), edTelDomicile->text(), edTelBureau->text());
    } catch (const Exception &) {
    }
}

void TPageResponsable1::edQualiteRespExit()
{
    RsPoliceGrasse(edQualiteResp, false);
    EcritQualiteTelephones();
}

void TPageResponsable1::edTelDomicileExit()
{
    RsPoliceGrasse(edTelDomicile, false);
    // A read-only box can still emit editingFinished when the focus leaves it; the test keeps a
    // phone closed by OPENZONE from causing a write.
    if (!edTelDomicile->isReadOnly())
        EcritQualiteTelephones();
}

void TPageResponsable1::edTelBureauExit()
{
    RsPoliceGrasse(edTelBureau, false);
    if (!edTelBureau->isReadOnly())
        EcritQualiteTelephones();
}

// With SIEL_MAIL the click stores a flag and the address stays locked. Without it, checking opens
// the box and stores nothing yet, while unchecking erases the stored mail.
void TPageResponsable1::cbEMailMouseUp()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    TEleve *e = f.Eleve();
    const bool coche = cbEMail->isChecked();
    try {
        if (GlobalParams.SIEL_MAIL) {
            // The family's mail comes from the administration's files: the
            // box only says whether it is used.
            f.Ecole()->SetMailResponsable1(e->ELEVE_ID, coche);
        } else if (coche) {
            VerrouilleSaisie(edMail, false, QString());
            edMail->setFocus();
        } else {
            // An empty new mail with the last known one beside it; m_mailAffiche is emptied only
            // if this call did not throw.
            e->SetMailIfNoSielMail(QString(), m_mailAffiche);
            m_mailAffiche.clear();
            edMail->clear();
        }
    } catch (const Exception &) {
    }
    // Done outside the try, so an unchecked box leaves the mail locked whatever the setter did.
    if (!coche)
        VerrouilleSaisie(edMail, true, RsRaisonMail());
}

// Cleans the text, then stores it if a pupil is shown and the window is on the same year as the
// main one. The cleaned text stays on display even when nothing is stored.
void TPageResponsable1::edMailExit()
{
    TFrmEtudiant &f = Fenetre();
    const QString propre = RsSansControles(edMail->text());
    if (propre != edMail->text())
        edMail->setText(propre);
    if (!f.EleveAffiche() || !f.MemeAnneeQueMain())
        return;
    try {
        f.Eleve()->SetMailIfNoSielMail(propre, m_mailAffiche);
    } catch (const Exception &) {
        return;
    }
    // Updated only after a successful store, so the next call passes the mail that was really
    // recorded and not the one that failed.
    if (!GlobalParams.SIEL_MAIL)
        m_mailAffiche = propre;
}

// Reacts to Enter with a warning and gives the focus back with the text selected for retyping. The
// storing belongs to edMailExit, not to this method.
void TPageResponsable1::edMailKeyDown()
{
    if (IsValidEmailAddress(edMail->text()))
        return;
    ShowWarning(QStringLiteral("L'adresse de courriel introduite ne semble pas correcte !"));
    edMail->selectAll();
    edMail->setFocus();
}

void TPageResponsable1::cmbSmsClick()
{
    TFrmEtudiant &f = Fenetre();
    // The Chargement test keeps changes made while the window loads a pupil from being stored as
    // if the user had chosen them.
    if (f.Chargement() || !f.EleveAffiche())
        return;
    try {
        f.Eleve()->SetTelSms(cmbSms->currentText());
    } catch (const Exception &) {
    }
}

// Leaving the combo stores only when the years match; a choice or Enter calls cmbSmsClick
// directly, without that test.
void TPageResponsable1::cmbSmsExit()
{
    if (Fenetre().MemeAnneeQueMain())
        cmbSmsClick();
}

// Checking only opens the combo, and the number is stored once chosen or entered. Unchecking
// stores an empty number first, then empties and locks the combo.
void TPageResponsable1::cbSmsClick()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    if (cbSms->isChecked()) {
        VerrouilleSaisie(cmbSms, false, QString());
        return;
    }
    try {
        f.Eleve()->SetTelSms(QString());
    } catch (const Exception &) {
        // Leaves the combo as it was, so the number that is still recorded does not vanish from
        // the screen.
        return;
    }
    cmbSms->setEditText(QString());
    VerrouilleSaisie(cmbSms, true, RsRaisonSms());
}

// Serves both hidden boxes: whichever is left, the mail and the phone are stored together in one
// call.
void TPageResponsable1::edGsmParentExit()
{
    TFrmEtudiant &f = Fenetre();
    RsPoliceGrasse(edMailParent, false);
    RsPoliceGrasse(edGsmParent, false);
    if (!f.EleveAffiche() || !f.MemeAnneeQueMain())
        return;
    try {
        f.Eleve()->SetGsmMail(edMailParent->text(), edGsmParent->text());
    } catch (const Exception &) {
    }
}

// Stores the number as displayed, that is without the spaces Charge removed, unless the user typed
// some.
void TPageResponsable1::edRegistreResponsable1Exit()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche() || !f.MemeAnneeQueMain())
        return;
    try {
        f.Eleve()->SetNissResponsable1(edRegistreResponsable1->text());
    } catch (const Exception &) {
    }
}

void TPageResponsable1::edRegistreResponsable1KeyDown()
{
    // Enter ends the editing, which stores the number (editingFinished);
    // bold tells that the value shown is the one stored.
    RsPoliceGrasse(edRegistreResponsable1, true);
}

// The first keystroke after Enter ends the bold, since the text may no longer be the stored one.
void TPageResponsable1::edRegistreResponsable1Change()
{
    RsPoliceGrasse(edRegistreResponsable1, false);
}

// ---------------------------------------------------------------------------
// Second responsable

TPageResponsable2::TPageResponsable2(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    // Apart from the NISS, the text boxes of this page are built read-only; what the user changes
    // here are the check boxes.
    TRsGrille g(this);
    edNomResp2 = g.Edit("edNomResp2", QStringLiteral("Nom:"), true);
    edPrenomResp2 = g.Edit("edPrenomResp2", QStringLiteral("Prénom:"), true);
    edQualiteResp2 = g.Edit("edQualiteResp2", QStringLiteral("Qualité:"), true);
    edMailResp2 = g.Edit("edMailResp2", QStringLiteral("Courriel:"), true);
    edAdresseResp2 = g.Edit("edAdresseResp2", QStringLiteral("Adresse:"), true);
    edNumeroResp2 = g.Edit("edNumeroResp2", QStringLiteral("Numéro:"), true);
    edBoiteResp2 = g.Edit("edBoiteResp2", QStringLiteral("Boîte:"), true);
    edCodePostalResp2 = g.Edit("edCodePostalResp2", QStringLiteral("Code postal:"), true);
    edLocaliteResp2 = g.Edit("edLocaliteResp2", QStringLiteral("Localité:"), true);
    panPaysResp2 = new QWidget(this);
    panPaysResp2->setObjectName(QStringLiteral("panPaysResp2"));
    auto *pays = new QHBoxLayout(panPaysResp2);
    pays->setContentsMargins(0, 0, 0, 0);
    cmbPaysResp2 = RsComboPays(panPaysResp2, "cmbPaysResp2");
    pays->addWidget(cmbPaysResp2);
    // Disabling the container disables the combo inside it as well, so even Tab does not reach it,
    // unlike the combo of the first page.
    panPaysResp2->setEnabled(false);
    g.Ligne(QStringLiteral("Pays:"), panPaysResp2);
    // Makes the box without placing it; the loop below does that once the phone rows exist.
    auto sms = [this](const char *nom) {
        auto *cb = new QCheckBox(QStringLiteral("SMS"), this);
        cb->setObjectName(QString::fromLatin1(nom));
        return cb;
    };
    edTel1Resp2 = g.Edit("edTel1Resp2", QStringLiteral("Téléphone 1:"), true);
    cbSms1 = sms("cbSms1");
    edTel2Resp2 = g.Edit("edTel2Resp2", QStringLiteral("Téléphone 2:"), true);
    cbSms2 = sms("cbSms2");
    edTel3Resp2 = g.Edit("edTel3Resp2", QStringLiteral("Téléphone 3:"), true);
    cbSms3 = sms("cbSms3");
    // The SMS boxes sit beside their phones.
    auto *grille = static_cast<QGridLayout *>(layout());
    using TRsLigneSms = std::pair<QLineEdit *, QCheckBox *>;
    // The pair type is written out because a braced list of bare pairs gives the compiler nothing
    // to deduce the element type from.
    for (auto [edit, cb] : {TRsLigneSms{edTel1Resp2, cbSms1}, TRsLigneSms{edTel2Resp2, cbSms2},
                            TRsLigneSms{edTel3Resp2, cbSms3}}) {
        int ligne = 0, colonne = 0, lignes = 0, colonnes = 0;
        // Asks the grid for the phone's row, so the boxes follow if rows are inserted above. Here
        // edTel1Resp2 is in row 10 and cbSms1 goes to row 10, column 2; the other three results
        // are not used.
        grille->getItemPosition(grille->indexOf(edit), &ligne, &colonne, &lignes, &colonnes);
        grille->addWidget(cb, ligne, 2);
    }
    cbCourrierResp2 = new QCheckBox(QStringLiteral("Copie des courriers"), this);
    cbCourrierResp2->setObjectName(QStringLiteral("cbCourrierResp2"));
    g.Ligne(QString(), cbCourrierResp2);
    cbMailResp2 = new QCheckBox(QStringLiteral("Copie des e-mails"), this);
    cbMailResp2->setObjectName(QStringLiteral("cbMailResp2"));
    g.Ligne(QString(), cbMailResp2);
    // The one text box here that takes input; it has its own setter and is not part of
    // EnregistreResponsable2.
    edRegistreResponsable2 = g.Edit("edRegistreResponsable2", QStringLiteral("NISS:"), false);
    for (auto [edit, colonne] : std::initializer_list<std::pair<QLineEdit *, const char *>>{
         {edNomResp2, "RESPONSABLE2_NOM"}, {edPrenomResp2, "RESPONSABLE2_PRENOM"},
          {edQualiteResp2, "RESPONSABLE2_QUALITE"}, {edMailResp2, "RESPONSABLE2_MAIL"},
          {edAdresseResp2, "RESPONSABLE2_ADRESSE"}, {edNumeroResp2, "RESPONSABLE2_NUMERO"},
          {edBoiteResp2, "RESPONSABLE2_NUM_BOITE"}, {edCodePostalResp2, "RESPONSABLE2_CODE_POSTAL"},
          {edLocaliteResp2, "RESPONSABLE2_LOCALITE"}, {edTel1Resp2, "RESPONSABLE2_TELEPHONE1"},
          {edTel2Resp2, "RESPONSABLE2_TELEPHONE2"}, {edTel3Resp2, "RESPONSABLE2_TELEPHONE3"},
          {edRegistreResponsable2, "RESPONSABLE2_NISS"}})
        LieAColonne(edit, QStringLiteral("ADRESSE"), QLatin1String(colonne));
    panLMVResp2 = new TPanneauLumeval(fenetre, true, this);
    g.Fin(panLMVResp2);

    connect(cbCourrierResp2, &QCheckBox::clicked, this, [this] { cbCourrierResp2MouseUp(); });
    connect(cbMailResp2, &QCheckBox::clicked, this, [this] { cbMailResp2MouseUp(); });
    connect(cbSms1, &QCheckBox::clicked, this, [this] { cbSms1MouseUp(); });
    connect(cbSms2, &QCheckBox::clicked, this, [this] { cbSms2MouseUp(); });
    connect(cbSms3, &QCheckBox::clicked, this, [this] { cbSms3MouseUp(); });
    connect(edRegistreResponsable2, &QLineEdit::editingFinished, this, [this] { edRegistreResponsable2Exit(); });
    connect(edRegistreResponsable2, &QLineEdit::returnPressed, this, [this] { edRegistreResponsable2KeyDown(); });
    connect(edRegistreResponsable2, &QLineEdit::textEdited, this, [this] { edRegistreResponsable2Change(); });
}

void TPageResponsable2::AuAffichage()
{
    // Charge looks its country up in these entries, so they must be present before it runs.
    FillCountryCombo(cmbPaysResp2);
}

// Like the first page's loader it needs a pupil in the window, but it leaves cdsInfoEleve alone:
// the Lumeval panel reads the second responsable's names from these boxes.
void TPageResponsable2::Charge()
{
    TFrmEtudiant &f = Fenetre();
    VerrouilleSaisie(this, !f.PeutModifier(), RaisonSansDroitModification());
    const tAdresseEleve a = f.Eleve()->GetAdresse();
    AfficheTexte(edNomResp2, a.RESPONSABLE2_NOM);
    AfficheTexte(edPrenomResp2, a.RESPONSABLE2_PRENOM);
    AfficheTexte(edQualiteResp2, a.RESPONSABLE2_QUALITE);
    AfficheTexte(edMailResp2, a.RESPONSABLE2_MAIL);
    AfficheTexte(edAdresseResp2, a.RESPONSABLE2_ADRESSE);
    AfficheTexte(edNumeroResp2, a.RESPONSABLE2_NUMERO);
    AfficheTexte(edBoiteResp2, a.RESPONSABLE2_NUM_BOITE);
    AfficheTexte(edCodePostalResp2, a.RESPONSABLE2_CODE_POSTAL);
    AfficheTexte(edLocaliteResp2, a.RESPONSABLE2_LOCALITE);
    RsChoisitPays(cmbPaysResp2, f.Ecole(), a.RESPONSABLE2_CODE_PAYS);
    AfficheTexte(edTel1Resp2, a.RESPONSABLE2_TELEPHONE1);
    AfficheTexte(edTel2Resp2, a.RESPONSABLE2_TELEPHONE2);
    AfficheTexte(edTel3Resp2, a.RESPONSABLE2_TELEPHONE3);
    // Only the value 1 checks a box; any other recorded value shows it unchecked.
    cbCourrierResp2->setChecked(a.FLG_RESPONSABLE2_COURRIER == 1);
    cbMailResp2->setChecked(a.FLG_RESPONSABLE2_MAIL == 1);
    cbSms1->setChecked(a.FLG_RESPONSABLE2_SMS_TEL1 == 1);
    cbSms2->setChecked(a.FLG_RESPONSABLE2_SMS_TEL2 == 1);
    cbSms3->setChecked(a.FLG_RESPONSABLE2_SMS_TEL3 == 1);
    AfficheTexte(edRegistreResponsable2, RsSansBlancs(a.RESPONSABLE2_NISS));
    RsPoliceGrasse(edRegistreResponsable2, false);
    TLumevalEtudiant::De(f).Remplit(true);
}

// The flag belongs to the window and is common to the letters and mail boxes: a first refused
// click warns, a second one is undone silently, and after an accepted click the next refusal warns
// again.
void TPageResponsable2::Avertit(const QString &texte)
{
    // Once until a click on the letters or mail box is accepted.
    if (!Fenetre().FAvertissement)
        ShowWarning(texte);
    Fenetre().FAvertissement = true;
}

void TPageResponsable2::cbCourrierResp2MouseUp()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    // Street, postal code and locality are required; the number and the box number may be missing.
    const bool complete = !edAdresseResp2->text().isEmpty() && !edCodePostalResp2->text().isEmpty() &&
                          !edLocaliteResp2->text().isEmpty();
    if (!complete) {
        // The click is undone and nothing is stored, whichever way the box was switched.
        cbCourrierResp2->setChecked(false);
        Avertit(QStringLiteral("L'adresse du 2e responsable est incomplète."));
        return;
    }
    // Reset even when the years differ and nothing is stored below, because the click itself was
    // accepted.
    f.FAvertissement = false;
    if (f.MemeAnneeQueMain())
        EnregistreResponsable2();
}

void TPageResponsable2::cbMailResp2MouseUp()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    // Same pattern as the letters box, with the mail address as the one condition.
    if (edMailResp2->text().isEmpty()) {
        cbMailResp2->setChecked(false);
        Avertit(QStringLiteral("L'adresse mail du 2e responsable n'est pas définie."));
        return;
    }
    f.FAvertissement = false;
    if (f.MemeAnneeQueMain())
        EnregistreResponsable2();
}

// The parameter counts from 1 to 3 as in the control names: 2 gives index 1, hence cbSms2 and
// edTel2Resp2. Other values would read outside the arrays.
void TPageResponsable2::cbSmsMouseUp(int telephone)
{
    if (!Fenetre().EleveAffiche())
        return;
    QCheckBox *boites[] = {cbSms1, cbSms2, cbSms3};
    const QLineEdit *telephones[] = {edTel1Resp2, edTel2Resp2, edTel3Resp2};
    QCheckBox *boite = boites[telephone - 1];
    if (telephones[telephone - 1]->text().isEmpty()) {
        boite->setChecked(false);
        // Shown on each such click, without the once-only rule of Avertit.
        ShowWarning(QStringLiteral("Aucun numéro de téléphone trouvé"));
    } else if (boite->isChecked()) {
        // The three boxes behave as a group with one choice, but may also all be unchecked.
        for (QCheckBox *autre : boites)
            if (autre != boite)
                autre->setChecked(false);
    }
    // Also reached after the warning, so the box just unchecked is stored as 0.
    EnregistreResponsable2();
}

// Starts from the recorded address and overwrites the fields shown here, so fields the page does
// not handle, such as the first responsable's, keep their values. The NISS is left to
// edRegistreResponsable2Exit.
void TPageResponsable2::EnregistreResponsable2()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    TEleve *e = f.Eleve();
    tAdresseEleve a = e->GetAdresse(); // the civility stays as recorded
    a.RESPONSABLE2_NOM = edNomResp2->text();
    a.RESPONSABLE2_PRENOM = edPrenomResp2->text();
    a.RESPONSABLE2_QUALITE = edQualiteResp2->text();
    a.RESPONSABLE2_MAIL = edMailResp2->text();
    a.RESPONSABLE2_ADRESSE = edAdresseResp2->text();
    a.RESPONSABLE2_NUMERO = edNumeroResp2->text();
    a.RESPONSABLE2_NUM_BOITE = edBoiteResp2->text();
    a.RESPONSABLE2_CODE_POSTAL = edCodePostalResp2->text();
    a.RESPONSABLE2_LOCALITE = edLocaliteResp2->text();
    a.RESPONSABLE2_TELEPHONE1 = edTel1Resp2->text();
    a.RESPONSABLE2_TELEPHONE2 = edTel2Resp2->text();
    a.RESPONSABLE2_TELEPHONE3 = edTel3Resp2->text();
    // The combo takes no input: the recorded country code stays as it is.
    a.FLG_RESPONSABLE2_COURRIER = cbCourrierResp2->isChecked() ? 1 : 0;
    a.FLG_RESPONSABLE2_MAIL = cbMailResp2->isChecked() ? 1 : 0;
    a.FLG_RESPONSABLE2_SMS_TEL1 = 0;
    a.FLG_RESPONSABLE2_SMS_TEL2 = 0;
    a.FLG_RESPONSABLE2_SMS_TEL3 = 0;
    // The highest phone wins when several boxes are checked, which a loaded record can cause: with
    // 1 and 3 checked, TEL1 stays 0, TEL3 becomes 1 and the lines at the end uncheck box 1.
    if (cbSms3->isChecked())
        a.FLG_RESPONSABLE2_SMS_TEL3 = 1;
    else if (cbSms2->isChecked())
        a.FLG_RESPONSABLE2_SMS_TEL2 = 1;
    else if (cbSms1->isChecked())
        a.FLG_RESPONSABLE2_SMS_TEL1 = 1;
    try {
        e->SetResponsable2(a);
    } catch (const Exception &) {
        // The boxes are not aligned with the flags computed above, since those were not stored.
        return;
    }
    // The boxes show what is stored: one SMS phone at most.
    cbSms1->setChecked(a.FLG_RESPONSABLE2_SMS_TEL1 == 1);
    cbSms2->setChecked(a.FLG_RESPONSABLE2_SMS_TEL2 == 1);
    cbSms3->setChecked(a.FLG_RESPONSABLE2_SMS_TEL3 == 1);
}

void TPageResponsable2::edRegistreResponsable2Exit()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche() || !f.MemeAnneeQueMain())
        return;
    try {
        // A separate call from SetResponsable2, so leaving this box rewrites none of the other
        // fields of the second responsable.
        f.Eleve()->SetNissResponsable2(edRegistreResponsable2->text());
    } catch (const Exception &) {
    }
}

void TPageResponsable2::edRegistreResponsable2KeyDown()
{
    // Same sign as on the first page: bold after Enter, normal again from the next keystroke or
    // the next pupil loaded.
    RsPoliceGrasse(edRegistreResponsable2, true);
}

void TPageResponsable2::edRegistreResponsable2Change()
{
    RsPoliceGrasse(edRegistreResponsable2, false);
}
