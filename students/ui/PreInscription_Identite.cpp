/*
 * Builds the wizard's pupil page and its two responsable pages, and carries their values between
 * the widgets and a TDonneesInscription. Charge fills a page and Stocke reads it back; an identity
 * card or a national number search can also fill the widgets. The pages reach one another through
 * the Page function held in the shared state, so a page that is not there has to be tolerated. The
 * pupil's birth date decides whether the first responsable page is locked on the pupil's own name,
 * and that rule is applied again each time one of these pages is left forwards.
 */
#include "students/ui/PreInscription_Identite.h"

#include "core/SchoolServices.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Class_Communes.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "students/EtatPreInscription.h"
#include "students/LecteurEid.h"
#include "students/PreInscriptionIdentite.h"
#include "students/ui/Frm_EleveTrouve.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Must be spelled exactly like an entry of CountryNames(): the index findText gives for it goes
// straight to setCurrentIndex, where -1 would leave the combo without a selection.
const QString kIdentBelgique = QStringLiteral("BELGIQUE");

void RemplitPaysIdentite(QComboBox *combo)
{
    combo->clear();
    combo->addItems(CountryNames());
    combo->setCurrentIndex(0);
}

// The code is turned into a country name and searched by its text. An empty code or a name not in
// the list selects the first entry, so the combo always shows a country row.
void ChoisitPaysIdentite(QComboBox *combo, const QString &code)
{
    const int i = combo->findText(NomPaysPreInscription(code));
    combo->setCurrentIndex(code.isEmpty() || i < 0 ? 0 : i);
}

// The way back also goes through the visible text, so the entries must stay the names that the
// code conversion knows.
QString CodePaysIdentite(const QComboBox *combo)
{
    return CodePaysPreInscriptionDe(combo->currentText());
}

// The year object whose lists the pages read.
TEcole *EcoleIdentite(const TEtatPreInscription &etat)
{
    // The working year comes first and the current year is the fallback. With neither set the
    // result is null, which EstCommuneIdentite tests before asking for the list.
    return etat.EcoleTravail ? etat.EcoleTravail : etat.EcoleCourante;
}

// Tells whether a trimmed name is in the communes list of the year in use. A blank name or a
// missing year answers false without touching the list.
bool EstCommuneIdentite(const TEtatPreInscription &etat, const QString &nom)
{
    TEcole *ecole = EcoleIdentite(etat);
    return ecole && !nom.trimmed().isEmpty() && ecole->GetListeCommunes()->IsCommune(nom.trimmed());
}

QLineEdit *EditIdentite(QWidget *parent, const char *nom)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nom));
    return e;
}

QComboBox *ComboIdentite(QWidget *parent, const char *nom)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(nom));
    return c;
}

QString RaisonResponsableMajeur()
{
    return QStringLiteral("Modifiable uniquement sur la page de l'élève : un élève majeur est son propre "
                          "responsable");
}

// The colour is more than decoration: on the first responsable page, EstMajeur reads the colour of
// edNom back to know which mode the page is in.
void Requis(QWidget *w, bool requis)
{
    SetControlColour(w, requis ? RequiredColour() : QColor(Qt::white));
}

// A notification field: enabled and required when asked for, greyed and
// empty otherwise.
void ActiveAvertissement(QWidget *champ, bool actif)
{
    champ->setEnabled(actif);
    SetControlColour(champ, actif ? RequiredColour() : ButtonFaceColour());
    champ->setToolTip(actif ? QString()
                            : QStringLiteral("Modifiable uniquement quand la case « M'avertir » qui le précède "
                                             "est cochée"));
    // Switching on keeps the text already there; only switching off empties the field.
    if (actif)
        return;
    // For the SMS combo only the edit text is emptied. The phone numbers stay in its list and can
    // be chosen again once the box is ticked.
    if (auto *e = qobject_cast<QLineEdit *>(champ))
        e->clear();
    else if (auto *c = qobject_cast<QComboBox *>(champ))
        c->setCurrentText(QString());
}

} // namespace

// ---------------------------------------------------------------- identity

TPagePreInscriptionEleve::TPagePreInscriptionEleve(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wpInformationEleve"));
    auto *grille = new QGridLayout(this);
    int ligne = 0;
    // The controls are the page's own children, in the order of the
    // required check.
    auto place = [&](const QString &etiquette, QWidget *w, int colonnes = 1) {
        grille->addWidget(new QLabel(etiquette, this), ligne, 0);
        // The row number advances once the widget is placed, so ligne already points at the next
        // free row when the lambda returns.
        grille->addWidget(w, ligne++, 1, 1, colonnes);
        return w;
    };
    edNom = EditIdentite(this, "edNom");
    place(QStringLiteral("Nom de l'élève:"), edNom);
    edPrenom = EditIdentite(this, "edPrenom");
    place(QStringLiteral("Prénom de l'élève:"), edPrenom);
    edNumNational = EditIdentite(this, "edNumNational");
    place(QStringLiteral("Numéro National:"), edNumNational);
    btnValidationActivite = new QPushButton(QStringLiteral("..."), this);
    btnValidationActivite->setObjectName(QStringLiteral("btnValidationActivite"));
    btnValidationActivite->setToolTip(QStringLiteral("Recherche un élève via son numéro nationnal"));
    // place() has moved on to the next row, so ligne - 1 puts the button beside the number field:
    // the number is in row 2 and ligne is then 3.
    grille->addWidget(btnValidationActivite, ligne - 1, 2);
    cmbSexe = ComboIdentite(this, "cmbSexe");
    // Each row carries the stored code as its data, and Charge and Stocke work on that data rather
    // than on the label. The order matters as well, because the card reading selects rows 1 and 2
    // by index.
    cmbSexe->addItem(QString(), QString());
    cmbSexe->addItem(QStringLiteral("Garçon"), QStringLiteral("M"));
    cmbSexe->addItem(QStringLiteral("Fille"), QStringLiteral("F"));
    place(QStringLiteral("Sexe:"), cmbSexe);
    cmbNationalite = ComboIdentite(this, "cmbNationalite");
    RemplitPaysIdentite(cmbNationalite);
    place(QStringLiteral("Nationalité:"), cmbNationalite);
    edDateNaissance = EditIdentite(this, "edDateNaissance");
    place(QStringLiteral("Date de Naissance:"), edDateNaissance);
    edLocaliteNais = EditIdentite(this, "edLocaliteNais");
    place(QStringLiteral("- Localité:"), edLocaliteNais);
    cmbPaysNais = ComboIdentite(this, "cmbPaysNais");
    RemplitPaysIdentite(cmbPaysNais);
    place(QStringLiteral("- Pays :"), cmbPaysNais);

    imgPhoto = new QLabel(this);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(108, 144);
    imgPhoto->setFrameShape(QFrame::Box);
    imgPhoto->setAlignment(Qt::AlignCenter);
    // The photo covers rows 0 to 4 of column 3, which is why the card button and the reading label
    // follow in rows 5 and 6.
    grille->addWidget(imgPhoto, 0, 3, 5, 1, Qt::AlignTop);
    btnCarteIdentiteEleve = new QPushButton(QStringLiteral("Carte d'identité"), this);
    btnCarteIdentiteEleve->setObjectName(QStringLiteral("btnCarteIdentiteEleve"));
    btnCarteIdentiteEleve->setToolTip(QStringLiteral("Insérer les informations à partir de la carte d'identité"));
    grille->addWidget(btnCarteIdentiteEleve, 5, 3);
    lblLectureEleve = new QLabel(QStringLiteral("Lecture en cours..."), this);
    lblLectureEleve->setObjectName(QStringLiteral("lblLectureEleve"));
    lblLectureEleve->hide();
    grille->addWidget(lblLectureEleve, 6, 3);
    // Eight fields have been placed, so ligne is 8: an empty row that takes the spare height and
    // keeps the fields together at the top.
    grille->setRowStretch(ligne, 1);
    grille->setColumnStretch(1, 1);

    LieAColonne(edNom, QStringLiteral("ELEVES"), QStringLiteral("NOM"));
    LieAColonne(edPrenom, QStringLiteral("ELEVES"), QStringLiteral("PRENOM"));
    // The national register number has 11 digits; the column also holds
    // foreign numbers.
    LieAColonne(edNumNational, QStringLiteral("ELEVES"), QStringLiteral("NISS"), 11);
    LieAColonne(edLocaliteNais, QStringLiteral("ELEVES"), QStringLiteral("LIEU_NAISSANCE"));

    // The first name and the national number are left out, so they are not marked as required. The
    // casts give the braced list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(edNom), static_cast<QWidget *>(cmbSexe),
                       static_cast<QWidget *>(cmbNationalite), static_cast<QWidget *>(edDateNaissance),
                       static_cast<QWidget *>(edLocaliteNais), static_cast<QWidget *>(cmbPaysNais)})
        Requis(w, true);

    connect(btnCarteIdentiteEleve, &QPushButton::clicked, this, &TPagePreInscriptionEleve::btnCarteIdentiteEleveClick);
    connect(btnValidationActivite, &QPushButton::clicked, this, &TPagePreInscriptionEleve::btnValidationActiviteClick);
    // textChanged also fires when code sets the text, so a number read from a card starts the
    // search too. Charge and Efface raise m_remplissage to keep their own changes from doing so.
    connect(edNumNational, &QLineEdit::textChanged, this, &TPagePreInscriptionEleve::edNumNationalChange);
    connect(edLocaliteNais, &QLineEdit::textChanged, this, &TPagePreInscriptionEleve::edLocaliteNaisChange);
}

// Null when the state has no Page function, or when the page is missing or of another class;
// callers have to test the result.
TPagePreInscriptionResponsable1 *TPagePreInscriptionEleve::Responsable1() const
{
    return m_etat.Page ? qobject_cast<TPagePreInscriptionResponsable1 *>(
                             m_etat.Page(QStringLiteral("wpInformationResponsable1")))
                       : nullptr;
}

void TPagePreInscriptionEleve::Efface()
{
    // Emptying the number field fires edNumNationalChange, and the flag stops that from starting a
    // search. It is lowered only after the last widget has been reset.
    m_remplissage = true;
    for (QLineEdit *e : {edNom, edPrenom, edNumNational, edDateNaissance, edLocaliteNais})
        e->clear();
    for (QComboBox *c : {cmbSexe, cmbNationalite, cmbPaysNais})
        c->setCurrentIndex(0);
    MontrePhoto(QImage());
    m_remplissage = false;
}

void TPagePreInscriptionEleve::Charge(const TDonneesInscription &donnees)
{
    const TIdentiteInscription &e = donnees.Eleve;
    // Without the flag, setting the number during an addition would start a search, and a
    // confirmed search calls Charge again.
    m_remplissage = true;
    edNom->setText(e.Nom);
    edPrenom->setText(e.Prenom);
    edNumNational->setText(e.Niss);
    const int sexe = cmbSexe->findData(e.Sexe);
    // A sex code that is empty or matches no row shows the blank first row instead of leaving the
    // combo without a selection.
    cmbSexe->setCurrentIndex(e.Sexe.isEmpty() || sexe < 0 ? 0 : sexe);
    ChoisitPaysIdentite(cmbNationalite, e.CodeNationalite);
    // A known date is shown in the short format. Otherwise the text as it was typed comes back, so
    // the user can correct it.
    edDateNaissance->setText(!e.Naissance.IsZero() ? FormatDateShort(e.Naissance) : e.NaissanceTexte);
    edLocaliteNais->setText(e.LieuNaissance);
    // The country stored wins over the locality rule.
    ChoisitPaysIdentite(cmbPaysNais, e.CodePaysNaissance);
    MontrePhoto(e.PhotoCarte);
    m_remplissage = false;
}

// Writes only the pupil's part of donnees; the responsables are left to their own pages. The photo
// stored is the full image kept by MontrePhoto, not the reduced picture on screen.
void TPagePreInscriptionEleve::Stocke(TDonneesInscription &donnees) const
{
    TIdentiteInscription &e = donnees.Eleve;
    e.Nom = edNom->text().trimmed();
    e.Prenom = edPrenom->text().trimmed();
    e.Niss = edNumNational->text().trimmed();
    e.Sexe = cmbSexe->currentData().toString();
    e.CodeNationalite = CodePaysIdentite(cmbNationalite);
    e.NaissanceTexte = edDateNaissance->text().trimmed();
    // A text that is no date leaves the date as it was.
    if (IsValidDate(e.NaissanceTexte))
        e.Naissance = Naissance();
    e.LieuNaissance = edLocaliteNais->text().trimmed();
    e.CodePaysNaissance = CodePaysIdentite(cmbPaysNais);
    e.PhotoCarte = m_photo;
}

// A zero date stands for "no valid date". The callers test IsZero() instead of parsing the text
// themselves.
TDateTime TPagePreInscriptionEleve::Naissance() const
{
    const QString texte = edDateNaissance->text().trimmed();
    return IsValidDate(texte) ? StrToDateDefault(texte, TDateTime()) : TDateTime();
}

bool TPagePreInscriptionEleve::VerifieDateEtNiss()
{
    bool ok = true;
    if (Naissance().IsZero()) {
        ShowWarning(QStringLiteral("La date de naissance est incorrecte. Veuillez utiliser le format suivant : "
                                   "JJ/MM/AAAA"));
        ok = false;
    }
    // Told even after a wrong date: both faults are seen at once.
    const QString niss = edNumNational->text().trimmed();
    // An empty number is accepted. Otherwise the trimmed text must have exactly 11 characters, so
    // 10 or 12 give the warning.
    if (!niss.isEmpty() && niss.size() != 11) {
        ShowWarning(QStringLiteral("Le numéro de registre national semble incorrect."));
        ok = false;
    }
    return ok;
}

// Going back is never blocked. Going forward, the majority rule runs before the checks, so the
// first responsable page is already adapted even if a check then keeps the user here. The date and
// number are examined only once the required fields have passed.
bool TPagePreInscriptionEleve::PeutQuitter(bool enAvant)
{
    if (!enAvant)
        return true;
    // The rule needs an age, so without a valid date the first responsable page stays as it is.
    if (!Naissance().IsZero())
        AppliqueRegleMajeur();
    if (!CheckRequiredControls(this))
        return false;
    return VerifieDateEtNiss();
}

// Passes the pupil's age, sex and name to the first responsable page, which locks or unlocks
// itself. The address is supplied only after a card reading; on the other calls it is empty and
// PasseMajeur keeps the address already there. Without that page nothing happens, not even the
// change of focus.
void TPagePreInscriptionEleve::AppliqueRegleMajeur(const QString &rue, const QString &codePostal,
                                                   const QString &localite)
{
    TPagePreInscriptionResponsable1 *r1 = Responsable1();
    if (!r1)
        return;
    r1->PasseMajeur(EstMajeurAujourdhui(Naissance()), cmbSexe->currentText(), edNom->text().trimmed(),
                    edPrenom->text().trimmed(), rue, codePostal, localite);
    // Comes after PasseMajeur, which asks for the focus on its own page: with a pupil's name
    // present, the last request goes to the second responsable's title.
    if (m_etat.Page && !edNom->text().trimmed().isEmpty())
        if (auto *r2 = qobject_cast<TPagePreInscriptionResponsable *>(
                m_etat.Page(QStringLiteral("wpInformationResponsable2"))))
            r2->cmbTitre->setFocus();
}

void TPagePreInscriptionEleve::MontrePhoto(const QImage &photo)
{
    // The full image is kept for Stocke, while the label gets a copy fitted into 108 x 144 with
    // its proportions kept: a 200 x 200 photo is shown as 108 x 108. A null image clears both.
    m_photo = photo;
    if (photo.isNull())
        imgPhoto->clear();
    else
        imgPhoto->setPixmap(QPixmap::fromImage(photo).scaled(imgPhoto->size(), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation));
}

void TPagePreInscriptionEleve::btnCarteIdentiteEleveClick()
{
    // The previous photo goes before the reader is even checked, so it cannot stay beside the data
    // of another card. If the reading fails, the other fields keep their content.
    MontrePhoto(QImage());
    if (!VerifieLecteurEid(m_etat.Lecteur))
        return;
    lblLectureEleve->show();
    QStringList carte;
    const bool lue = m_etat.Lecteur->ReadCard(carte, true);
    lblLectureEleve->hide();
    if (!lue)
        return;
    // The raw card is kept in the shared state as well, apart from the fields, which the user can
    // still edit.
    m_etat.CartePupille = carte;
    const QString fichierPhoto = ChampCarte(carte, kCartePhoto);
    if (!fichierPhoto.isEmpty()) {
        // QImage loads the file while it is being constructed, so the image is in memory before
        // the file is removed below.
        MontrePhoto(QImage(fichierPhoto));
        // The card's photo is private data: no copy outlives the reading.
        QFile::remove(fichierPhoto);
    }
    // Set before the number, because the search started by the number may call Stocke, which reads
    // the names from these widgets.
    edNom->setText(ChampCarte(carte, kCarteNom));
    edPrenom->setText(ChampCarte(carte, kCartePrenoms));
    // During an addition this looks the pupil up: his card may be that of a
    // pupil the school already knows.
    edNumNational->setText(ChampCarte(carte, kCarteNiss));
    // The search started by the number has ended by now. If the user confirmed a pupil, the page
    // was reloaded from that pupil's record, and the lines from here on put the card's values over
    // it.
    edLocaliteNais->setText(ChampCarte(carte, kCarteLieuNaissance));
    cmbSexe->setCurrentIndex(ChampCarte(carte, kCarteSexe) == QStringLiteral("M") ? 1 : 2);
    // Only the value "Belge" is translated; for another nationality the combo keeps its current
    // row and the user chooses.
    if (ChampCarte(carte, kCarteNationalite) == QStringLiteral("Belge"))
        cmbNationalite->setCurrentIndex(cmbNationalite->findText(kIdentBelgique));
    TDateTime naissance;
    QString raison;
    if (TryParseEidBirthDate(ChampCarte(carte, kCarteNaissance), naissance, raison))
        edDateNaissance->setText(FormatDateShort(naissance));
    else {
        // An unreadable date empties the field, so that a date from an earlier entry is not taken
        // for this card's.
        edDateNaissance->clear();
        ShowWarning(raison);
    }
    // Called directly because textChanged stays silent when the card gives the locality already
    // shown, and the country would then not be set.
    edLocaliteNaisChange();
    // Must come last: the rule reads the name, sex and birth date from the widgets just filled.
    // The card's address is used only if the pupil is of age.
    AppliqueRegleMajeur(ChampCarte(carte, kCarteRue), ChampCarte(carte, kCarteCodePostal),
                        ChampCarte(carte, kCarteCommune));
}

// Works in one direction only: a known commune selects Belgium, while a name that is not in the
// list leaves the country as it is. It runs on each change of the text, so it can take effect as
// soon as the typed part is itself a commune.
void TPagePreInscriptionEleve::edLocaliteNaisChange()
{
    if (EstCommuneIdentite(m_etat, edLocaliteNais->text()))
        cmbPaysNais->setCurrentIndex(cmbPaysNais->findText(kIdentBelgique));
}

void TPagePreInscriptionEleve::edNumNationalChange()
{
    // Runs at each change of the text, but only during an addition and not while the page is being
    // filled by Charge or Efface.
    if (m_remplissage || !m_etat.EstAjout())
        return;
    ChercheEleveExistant(edNumNational->text());
}

// The search on request. Unlike the automatic one it is not limited to additions here, and it
// insists on 11 characters first, explaining an empty or wrong number to the user.
void TPagePreInscriptionEleve::btnValidationActiviteClick()
{
    const QString niss = edNumNational->text().trimmed();
    if (niss.isEmpty()) {
        ShowInfo(QStringLiteral("Veuillez introduire un numéro de registre national."));
        edNumNational->setFocus();
        return;
    }
    if (niss.size() != 11) {
        ShowWarning(QStringLiteral("Le numéro de registre national semble incorrect."));
        return;
    }
    ChercheEleveExistant(edNumNational->text());
}

// Looks a number up and deals with the outcome. No match leaves the typed data alone; a pupil
// already enrolled gives a warning and blocks the Next button; another known pupil is shown in a
// dialogue. Refusing that pupil blocks Next too, while accepting reloads the pupil page and both
// responsable pages from the record found.
void TPagePreInscriptionEleve::ChercheEleveExistant(const QString &niss)
{
    // Lifts the block a previous number may have set. Next then stays enabled on the paths that do
    // not switch it off again, including a failed search.
    if (m_etat.ActiveSuivantIdentite)
        m_etat.ActiveSuivantIdentite(true);
    TRechercheNiss recherche;
    try {
        recherche = RechercheEleveParNiss(m_etat, niss);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (recherche.Resultat == TResultatRechercheNiss::Absent)
        return;
    if (recherche.Resultat == TResultatRechercheNiss::DejaInscrit) {
        if (m_etat.ActiveSuivantIdentite)
            m_etat.ActiveSuivantIdentite(false);
        ShowWarning(recherche.Avertissement);
        return;
    }
    // A match accepted for an earlier number must not carry over to this one, so it is dropped
    // before the user answers.
    m_etat.MatriculeReutilise.clear();
    // The current year is preferred here, the reverse of EcoleIdentite. One of the two must be
    // set, since the pointer is used at once.
    TEcole *source = m_etat.EcoleCourante ? m_etat.EcoleCourante : m_etat.EcoleTravail;
    TEleveTrouve trouve;
    source->ChargeEleveTrouve(recherche.EleveId, trouve);
    TFrmEleveTrouve dialogue(this);
    dialogue.ShowEleveTrouve(trouve);
    // Only the result 1 counts as acceptance; closing the dialogue in another way is a refusal.
    if (ShowModal(dialogue) != 1) {
        RefuseEleveTrouve(m_etat);
        if (m_etat.ActiveSuivantIdentite)
            m_etat.ActiveSuivantIdentite(false);
        return;
    }
    ConfirmeEleveTrouve(m_etat, recherche.EleveId);
    TDonneesInscription donnees;
    // The page's own values are taken first, so whatever the record does not fill in comes back
    // unchanged with Charge.
    Stocke(donnees);
    RemplitDepuisEleveTrouve(trouve, donnees);
    Charge(donnees);
    // donnees was created here and no responsable page has stored into it, so text typed on those
    // two pages is replaced by what the record supplied.
    if (m_etat.Page)
        for (const QString &nom : {QStringLiteral("wpInformationResponsable1"),
                                   QStringLiteral("wpInformationResponsable2")})
            if (auto *page = qobject_cast<TPagePreInscriptionResponsable *>(m_etat.Page(nom)))
                page->Charge(donnees);
}

// ------------------------------------------------------------ responsables

TPagePreInscriptionResponsable::TPagePreInscriptionResponsable(TEtatPreInscription &etat, int numero,
                                                               QWidget *parent)
    : TPagePreInscription(etat, parent), m_numero(numero)
{
    // A single constructor serves both pages. The number 1 selects the first responsable's names,
    // columns and required fields; another number gives the second's.
    const bool premier = numero == 1;
    const QString suffixe = premier ? QStringLiteral("Resp1") : QStringLiteral("Resp2");
    setObjectName(premier ? QStringLiteral("wpInformationResponsable1") : QStringLiteral("wpInformationResponsable2"));
    auto nomme = [&](QWidget *w, const QString &base) {
        w->setObjectName(base + suffixe);
        return w;
    };
    auto *grille = new QGridLayout(this);
    int ligne = 0;
    auto place = [&](const QString &etiquette, QWidget *w) {
        grille->addWidget(new QLabel(etiquette, this), ligne, 0);
        grille->addWidget(w, ligne++, 1);
    };

    cmbTitre = new QComboBox(this);
    cmbTitre->setObjectName(premier ? QStringLiteral("cmbTitre") : QStringLiteral("cmbTitreResponsable2"));
    // The row number itself is what is stored as Civilite (0 none, 1 Monsieur, 2 Madame, 3
    // Mademoiselle), so changing the order would change the meaning of saved data. PasseMajeur
    // relies on rows 1 and 3.
    cmbTitre->addItems({QString(), QStringLiteral("Monsieur"), QStringLiteral("Madame"),
                        QStringLiteral("Mademoiselle")});
    place(QStringLiteral("Titre:"), cmbTitre);
    edNom = new QLineEdit(this);
    nomme(edNom, QStringLiteral("edNom"));
    place(QStringLiteral("Nom:"), edNom);
    edPrenom = new QLineEdit(this);
    nomme(edPrenom, QStringLiteral("edPrenom"));
    place(QStringLiteral("Prénom:"), edPrenom);
    cmbQualite = new QComboBox(this);
    nomme(cmbQualite, QStringLiteral("cmbQualite"));
    // Unlike the title, this is stored as text: the order is free, but after a renaming Charge
    // would no longer find the saved value and would show the blank row.
    cmbQualite->addItems({QString(), QStringLiteral("Père"), QStringLiteral("Mère"), QStringLiteral("Tuteur"),
                          QStringLiteral("Tutrice")});
    place(QStringLiteral("Qualité:"), cmbQualite);
    edTelephone1 = new QLineEdit(this);
    edTelephone1->setObjectName(QStringLiteral("edTelephone1") + suffixe);
    place(QStringLiteral("Téléphone 1:"), edTelephone1);
    edTelephone2 = new QLineEdit(this);
    edTelephone2->setObjectName(QStringLiteral("edTelephone2") + suffixe);
    place(QStringLiteral("Téléphone 2:"), edTelephone2);
    // Only the second page has this box. On the first, cbIdem is null, which is why it is tested
    // before each use.
    if (!premier) {
        cbIdem = new QCheckBox(QStringLiteral("Idem que le responsable 1"), this);
        cbIdem->setObjectName(QStringLiteral("cbIdemResp1"));
        grille->addWidget(cbIdem, ligne++, 1);
    }
    edRue = new QLineEdit(this);
    nomme(edRue, QStringLiteral("edRue"));
    place(QStringLiteral("Adresse:"), edRue);
    edCP = new QLineEdit(this);
    nomme(edCP, QStringLiteral("edCP"));
    place(QStringLiteral("Code postal:"), edCP);
    edLocalite = new QLineEdit(this);
    nomme(edLocalite, QStringLiteral("edLocalite"));
    place(QStringLiteral("Localité:"), edLocalite);
    cmbPays = new QComboBox(this);
    nomme(cmbPays, QStringLiteral("cmbPays"));
    RemplitPaysIdentite(cmbPays);
    place(QStringLiteral("Pays :"), cmbPays);
    cbMail = new QCheckBox(QStringLiteral("M'avertir par email :"), this);
    nomme(cbMail, QStringLiteral("cbMail"));
    edMail = new QLineEdit(this);
    nomme(edMail, QStringLiteral("edMail"));
    // The box does not advance ligne, so the box and its field share one row.
    grille->addWidget(cbMail, ligne, 0);
    grille->addWidget(edMail, ligne++, 1);
    cbSms = new QCheckBox(QStringLiteral("M'avertir par SMS :"), this);
    nomme(cbSms, QStringLiteral("cbSms"));
    cmbSms = new QComboBox(this);
    nomme(cmbSms, QStringLiteral("cmbSms"));
    // A stored SMS number need not be one of the two phones.
    cmbSms->setEditable(true);
    grille->addWidget(cbSms, ligne, 0);
    grille->addWidget(cmbSms, ligne++, 1);

    btnCarteIdentite = new QPushButton(QStringLiteral("Carte d'identité"), this);
    btnCarteIdentite->setObjectName(QStringLiteral("btnCarteIdentite") + suffixe);
    btnCarteIdentite->setToolTip(QStringLiteral("Insérer les informations à partir de la carte d'identité"));
    grille->addWidget(btnCarteIdentite, 0, 2);
    lblLecture = new QLabel(QStringLiteral("Lecture en cours..."), this);
    lblLecture->setObjectName(QStringLiteral("lblLecture") + suffixe);
    lblLecture->hide();
    grille->addWidget(lblLecture, 1, 2);
    grille->setRowStretch(ligne, 1);
    grille->setColumnStretch(1, 1);

    // Each responsable has his own columns; the first one's mail is the
    // family's, kept with the pupil's information.
    const auto colonne = [premier](const char *resp1, const char *resp2) {
        return QLatin1String(premier ? resp1 : resp2);
    };
    const QString adresse = QStringLiteral("ADRESSE");
    LieAColonne(edNom, adresse, colonne("NOM_RESP", "RESPONSABLE2_NOM"));
    LieAColonne(edPrenom, adresse, colonne("PRENOM_RESP", "RESPONSABLE2_PRENOM"));
    LieAColonne(edTelephone1, adresse, colonne("TEL_DOMICILE", "RESPONSABLE2_TELEPHONE1"));
    LieAColonne(edTelephone2, adresse, colonne("TEL_BUREAU", "RESPONSABLE2_TELEPHONE2"));
    LieAColonne(edRue, adresse, colonne("ADRESSE", "RESPONSABLE2_ADRESSE"));
    LieAColonne(edCP, adresse, colonne("CODE_POSTAL2", "RESPONSABLE2_CODE_POSTAL"));
    LieAColonne(edLocalite, adresse, colonne("LOCALITE", "RESPONSABLE2_LOCALITE"));
    // The second responsable's SMS choice is stored as a flag on one of his
    // two phones, not as a text.
    if (premier) {
        LieAColonne(edMail, QStringLiteral("INFO_ELEVE"), QStringLiteral("MAIL"));
        LieAColonne(cmbSms, adresse, QStringLiteral("TEL_SMS"));
    } else {
        LieAColonne(edMail, adresse, QStringLiteral("RESPONSABLE2_MAIL"));
    }

    // Only the first responsable has required fields from the start, without the phones. On the
    // second page a field becomes required only when its notification box is ticked.
    if (premier)
        for (QWidget *w : {static_cast<QWidget *>(cmbTitre), static_cast<QWidget *>(edNom),
                           static_cast<QWidget *>(edPrenom), static_cast<QWidget *>(cmbQualite),
                           static_cast<QWidget *>(edRue), static_cast<QWidget *>(edCP),
                           static_cast<QWidget *>(edLocalite)})
            Requis(w, true);
    ActiveAvertissement(edMail, false);
    ActiveAvertissement(cmbSms, false);

    connect(btnCarteIdentite, &QPushButton::clicked, this, &TPagePreInscriptionResponsable::btnCarteIdentiteClick);
    // clicked is sent for the user's action but not for setChecked, so Charge and Efface have to
    // call ActiveAvertissement themselves.
    connect(cbMail, &QCheckBox::clicked, this, &TPagePreInscriptionResponsable::cbMailClick);
    connect(cbSms, &QCheckBox::clicked, this, &TPagePreInscriptionResponsable::cbSmsClick);
    if (cbIdem)
        connect(cbIdem, &QCheckBox::clicked, this, &TPagePreInscriptionResponsable::cbIdemClick);
    // editingFinished does not follow a setText either; Charge therefore calls edTelephoneExit
    // once both phones are in place.
    connect(edTelephone1, &QLineEdit::editingFinished, this, &TPagePreInscriptionResponsable::edTelephoneExit);
    connect(edTelephone2, &QLineEdit::editingFinished, this, &TPagePreInscriptionResponsable::edTelephoneExit);
    connect(edLocalite, &QLineEdit::textChanged, this, &TPagePreInscriptionResponsable::edLocaliteChange);
}

TResponsableInscription &TPagePreInscriptionResponsable::Responsable(TDonneesInscription &donnees) const
{
    // Returns a reference into the caller's donnees, so Stocke writes straight into it. The const
    // overload below serves Charge.
    return m_numero == 1 ? donnees.Responsable1 : donnees.Responsable2;
}

const TResponsableInscription &TPagePreInscriptionResponsable::Responsable(const TDonneesInscription &donnees) const
{
    return m_numero == 1 ? donnees.Responsable1 : donnees.Responsable2;
}

void TPagePreInscriptionResponsable::Efface()
{
    for (QLineEdit *e : {edNom, edPrenom, edTelephone1, edTelephone2, edRue, edCP, edLocalite})
        e->clear();
    for (QComboBox *c : {cmbTitre, cmbQualite, cmbPays})
        c->setCurrentIndex(0);
    // Removes the phone numbers from the list as well as the text. The mail field is missing from
    // the loop above because ActiveAvertissement empties it.
    cmbSms->clear();
    cbMail->setChecked(false);
    cbSms->setChecked(false);
    ActiveAvertissement(edMail, false);
    ActiveAvertissement(cmbSms, false);
    if (cbIdem)
        cbIdem->setChecked(false);
}

void TPagePreInscriptionResponsable::Charge(const TDonneesInscription &donnees)
{
    const TResponsableInscription &r = Responsable(donnees);
    // There are four rows, so 2 selects Madame, while -1 or 7 falls back to the blank row 0.
    cmbTitre->setCurrentIndex(r.Civilite >= 0 && r.Civilite < cmbTitre->count() ? r.Civilite : 0);
    edNom->setText(r.Nom);
    edPrenom->setText(r.Prenom);
    const int qualite = cmbQualite->findText(r.Qualite);
    cmbQualite->setCurrentIndex(r.Qualite.isEmpty() || qualite < 0 ? 0 : qualite);
    edTelephone1->setText(r.Telephone1);
    edTelephone2->setText(r.Telephone2);
    edRue->setText(r.Rue);
    edCP->setText(r.CodePostal);
    edLocalite->setText(r.Localite);
    // Set after the locality, whose change may have selected Belgium: the stored country has the
    // last word.
    ChoisitPaysIdentite(cmbPays, r.CodePays);
    // A stored address ticks the box even if its flag is off, so the address stays visible, and
    // Stocke will then save the flag as on.
    const bool mail = r.AvertirMail || !r.Mail.trimmed().isEmpty();
    cbMail->setChecked(mail);
    ActiveAvertissement(edMail, mail);
    edMail->setText(mail ? r.Mail : QString());
    // Rebuilds the SMS list from the phones just loaded. It keeps the combo's old text, so the
    // stored SMS number has to be set afterwards, as the last step.
    edTelephoneExit();
    const bool sms = r.AvertirSms || !r.Sms.trimmed().isEmpty();
    cbSms->setChecked(sms);
    ActiveAvertissement(cmbSms, sms);
    cmbSms->setCurrentText(sms ? r.Sms : QString());
}

void TPagePreInscriptionResponsable::Stocke(TDonneesInscription &donnees) const
{
    TResponsableInscription &r = Responsable(donnees);
    // A combo without a selection gives -1, which is stored as 0, no title.
    r.Civilite = qMax(0, cmbTitre->currentIndex());
    r.Nom = edNom->text().trimmed();
    r.Prenom = edPrenom->text().trimmed();
    r.Qualite = cmbQualite->currentText();
    r.Telephone1 = edTelephone1->text().trimmed();
    r.Telephone2 = edTelephone2->text().trimmed();
    r.Rue = edRue->text().trimmed();
    r.CodePostal = edCP->text().trimmed();
    r.Localite = edLocalite->text().trimmed();
    r.CodePays = CodePaysIdentite(cmbPays);
    r.AvertirMail = cbMail->isChecked();
    // An unticked box stores an empty text, so no address remains without its flag.
    r.Mail = r.AvertirMail ? edMail->text().trimmed() : QString();
    r.AvertirSms = cbSms->isChecked();
    r.Sms = r.AvertirSms ? cmbSms->currentText().trimmed() : QString();
}

// Going forward from either responsable page applies the pupil's majority rule again before the
// required fields are checked, since the rule can fill or empty the first page. The pupil's date
// and number are then verified once more. Without a pupil page only the required fields count.
bool TPagePreInscriptionResponsable::PeutQuitter(bool enAvant)
{
    if (!enAvant)
        return true;
    auto *eleve = m_etat.Page ? qobject_cast<TPagePreInscriptionEleve *>(m_etat.Page(QStringLiteral("wpInformationEleve")))
                              : nullptr;
    if (eleve && !eleve->Naissance().IsZero())
        eleve->AppliqueRegleMajeur();
    if (!CheckRequiredControls(this))
        return false;
    return !eleve || eleve->VerifieDateEtNiss();
}

void TPagePreInscriptionResponsable::btnCarteIdentiteClick()
{
    if (!VerifieLecteurEid(m_etat.Lecteur))
        return;
    lblLecture->show();
    QStringList carte;
    const bool lue = m_etat.Lecteur->ReadCard(carte, false);
    lblLecture->hide();
    if (!lue)
        return;
    // Decided before anything is stored, so a refused card changes neither the shared state nor
    // the fields.
    const QString refus = RefusCarteResponsable(m_etat, carte, m_numero);
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    (m_numero == 1 ? m_etat.CarteResponsable1 : m_etat.CarteResponsable2) = carte;
    cmbTitre->setCurrentIndex(ChampCarte(carte, kCarteSexe) == QStringLiteral("M") ? 1 : 2);
    edNom->setText(ChampCarte(carte, kCarteNom));
    edPrenom->setText(ChampCarte(carte, kCartePrenoms));
    edRue->setText(ChampCarte(carte, kCarteRue));
    edCP->setText(ChampCarte(carte, kCarteCodePostal));
    // This also triggers edLocaliteChange, which selects Belgium for a known commune. The phones
    // and the quality are not filled from the card.
    edLocalite->setText(ChampCarte(carte, kCarteCommune));
}

void TPagePreInscriptionResponsable::cbMailClick()
{
    ActiveAvertissement(edMail, cbMail->isChecked());
}

void TPagePreInscriptionResponsable::cbSmsClick()
{
    ActiveAvertissement(cmbSms, cbSms->isChecked());
}

// Copies the first responsable's address at the moment of the click; later changes on that page do
// not follow. Unticking the box empties the address, including one the user has edited since.
void TPagePreInscriptionResponsable::cbIdemClick()
{
    if (!cbIdem)
        return;
    TPagePreInscriptionResponsable *r1 =
        cbIdem->isChecked() && m_etat.Page ? qobject_cast<TPagePreInscriptionResponsable *>(
                                                 m_etat.Page(QStringLiteral("wpInformationResponsable1")))
                                           : nullptr;
    edRue->setText(r1 ? r1->edRue->text() : QString());
    edCP->setText(r1 ? r1->edCP->text() : QString());
    edLocalite->setText(r1 ? r1->edLocalite->text() : QString());
    // Comes after the locality, whose change may have selected Belgium. The index can be copied
    // because both combos are filled from the same country list.
    cmbPays->setCurrentIndex(r1 ? r1->cmbPays->currentIndex() : 0);
}

void TPagePreInscriptionResponsable::edTelephoneExit()
{
    // The choice survives the rebuild when its number is still listed.
    const QString choisi = cmbSms->currentText();
    cmbSms->clear();
    for (QLineEdit *tel : {edTelephone1, edTelephone2})
        if (!tel->text().trimmed().isEmpty())
            cmbSms->addItem(tel->text().trimmed());
    // The first number added to an empty combo becomes its current text, so the former text has to
    // be put back, even if it was empty. The combo is editable and accepts a text that is neither
    // of the two phones.
    cmbSms->setCurrentText(choisi);
}

void TPagePreInscriptionResponsable::edLocaliteChange()
{
    if (EstCommuneIdentite(m_etat, edLocalite->text()))
        cmbPays->setCurrentIndex(cmbPays->findText(kIdentBelgique));
}

TPagePreInscriptionResponsable1::TPagePreInscriptionResponsable1(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscriptionResponsable(etat, 1, parent)
{
}

TPagePreInscriptionResponsable2::TPagePreInscriptionResponsable2(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscriptionResponsable(etat, 2, parent)
{
}

// The mode is not held in a variable: the page counts as locked as soon as edNom does not have the
// required colour. Recolouring that field elsewhere would change the answer.
bool TPagePreInscriptionResponsable1::EstMajeur() const
{
    return ControlColour(edNom).rgb() != RequiredColour().rgb();
}

void TPagePreInscriptionResponsable1::Efface()
{
    TPagePreInscriptionResponsable::Efface();
    // The base class empties the fields but leaves the lock alone. This call lifts it, if it is
    // on, and restores the colours, the quality combo and the card button.
    PasseMajeur(false, QString(), QString(), QString(), QString(), QString(), QString());
}

// Switches the page between an adult pupil, who is his own responsable, and a separate person. It
// is called again each time the pupil or a responsable page is left forwards, so a repeated call
// must not lose what the user typed.
void TPagePreInscriptionResponsable1::PasseMajeur(bool majeur, const QString &sexe, const QString &nom,
                                                  const QString &prenom, const QString &rue,
                                                  const QString &codePostal, const QString &localite)
{
    if (majeur) {
        // Expects the text shown in the pupil's combo, not the codes M and F. Garçon gives row 1,
        // Monsieur, and Fille row 3, Mademoiselle; with no sex chosen the title stays as it is.
        cmbTitre->setCurrentIndex(sexe == QStringLiteral("Garçon") ? 1
                                  : sexe == QStringLiteral("Fille") ? 3
                                                                     : cmbTitre->currentIndex());
        for (QLineEdit *e : {edNom, edPrenom}) {
            e->setReadOnly(true);
            // Replacing the required colour on edNom is what makes EstMajeur answer true from now
            // on.
            SetControlColour(e, ButtonFaceColour());
            e->setToolTip(RaisonResponsableMajeur());
        }
        edNom->setText(nom);
        edPrenom->setText(prenom);
        cmbQualite->setCurrentIndex(0);
        cmbQualite->setEnabled(false);
        SetControlColour(cmbQualite, ButtonFaceColour());
        cmbQualite->setToolTip(RaisonResponsableMajeur());
        // Empty parts are skipped: on calls without a card, the address typed by the user stays.
        if (!rue.isEmpty())
            edRue->setText(rue);
        if (!codePostal.isEmpty())
            edCP->setText(codePostal);
        if (!localite.isEmpty())
            edLocalite->setText(localite);
        btnCarteIdentite->hide();
        edTelephone1->setFocus();
        return;
    }
    // Only a page that was locked is reset. For a minor whose responsable is already filled in,
    // this test keeps the title, names and quality from being erased at each call.
    if (EstMajeur()) {
        cmbTitre->setCurrentIndex(0);
        for (QLineEdit *e : {edNom, edPrenom}) {
            // These were the pupil's own names, so they go when the lock is lifted. The address
            // fields are not touched.
            e->clear();
            e->setReadOnly(false);
            SetControlColour(e, RequiredColour());
            e->setToolTip(QString());
        }
        cmbQualite->setCurrentIndex(0);
        cmbQualite->setEnabled(true);
        SetControlColour(cmbQualite, RequiredColour());
        cmbQualite->setToolTip(QString());
        btnCarteIdentite->show();
    }
    cmbTitre->setFocus();
}
