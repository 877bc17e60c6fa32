/*
 * Loads a pupil's birth data, contacts, bank account and competence level into a page and writes
 * changes back as each box is left. Charge fills the boxes, notes which pupil they hold and keeps
 * the values that later writes are compared with. The Exit handlers then save through the pupil's
 * setters. The window's header boxes for name, first name and matricule are wired here too,
 * because EcritIdentite saves the names together with phone, national number and birth place.
 * Setters signal failure by throwing, and the handlers then leave the kept values as they were.
 */
#include "students/ui/Etudiant_DonneesGenerales.h"

#include "core/base/DateRoutines.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "model/student/Class_Eleve.h"
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/SaisieVerrouillee.h"
#include "students/ui/TexteAffiche.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QValidator>

namespace {

// The national number is kept in capitals, however it is typed or pasted.
class TDgValidateurMajuscules : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // The text comes by reference, so the box itself takes the capitals: "ab12" becomes
        // "AB12". The answer must stay Acceptable, since QLineEdit holds back editingFinished for
        // other input and edNissExit would not run.
        input = input.toUpper();
        return Acceptable;
    }
};

void DgPoliceGrasse(QLineEdit *box, bool grasse)
{
    QFont f = box->font();
    // Setting a font again makes Qt lay the box out anew, so an unchanged weight stops here.
    if (f.bold() == grasse)
        return;
    f.setBold(grasse);
    box->setFont(f);
}

} // namespace

TCrochetSaisie *TCrochetSaisie::Installe(QWidget *controle)
{
    // The hook is a child of the control and goes with it. A second call adds another hook instead
    // of replacing the first, and the last one installed sees the events first.
    auto *crochet = new TCrochetSaisie(controle);
    controle->installEventFilter(crochet);
    return crochet;
}

bool TCrochetSaisie::eventFilter(QObject *objet, QEvent *event)
{
    // Callbacks run before the control handles the event, and returning true keeps the event from
    // it altogether. Each callback is optional and is tested first, because calling an empty
    // std::function throws.
    switch (event->type()) {
    case QEvent::FocusIn:
        if (Entree)
            Entree();
        break;
    case QEvent::FocusOut: {
        // A menu or another window taking the focus is not leaving the box.
        const Qt::FocusReason raison = static_cast<QFocusEvent *>(event)->reason();
        if (Sortie && raison != Qt::PopupFocusReason && raison != Qt::ActiveWindowFocusReason)
            Sortie();
        break;
    }
    case QEvent::MouseButtonRelease:
        // The release is used because the press places the cursor and would undo a selection made
        // in the callback. The callback runs even when input is refused.
        if (Clic)
            Clic();
        if (RefuseSaisie)
            return true;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (RefuseSaisie) {
            // Shift+Tab arrives as Key_Backtab, so both keys are named to let the focus leave in
            // either direction.
            const int touche = static_cast<QKeyEvent *>(event)->key();
            // Tab still moves on.
            return touche != Qt::Key_Tab && touche != Qt::Key_Backtab;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (RefuseSaisie)
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(objet, event);
}

TPageDonneesGenerales::TPageDonneesGenerales(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    auto *grille = new QGridLayout(this);
    int ligne = 0;
    // Adds one labelled row and moves ligne on, so the order of the calls below is the order on
    // screen. A length of 0 keeps QLineEdit's own limit.
    auto ajoute = [this, grille, &ligne](const char *nom, const QString &libelle, int longueur,
                                         bool lectureSeule) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nom));
        if (longueur > 0)
            e->setMaxLength(longueur);
        VerrouilleSaisie(e, lectureSeule, RaisonDonneesInscription());
        auto *l = new QLabel(libelle, this);
        l->setBuddy(e);
        grille->addWidget(l, ligne, 0);
        grille->addWidget(e, ligne, 1);
        ++ligne;
        return e;
    };
    edDateNaissance = ajoute("edDateNaissance", QStringLiteral("Date de naissance:"), 0, true);
    edLieuNaissance = ajoute("edLieuNaissance", QStringLiteral("Lieu de naissance:"), 0, true);
    edPaysNaissance = ajoute("edPaysNaissance", QStringLiteral("Pays de naissance:"), 0, true);
    edNationalite = ajoute("edNationalite", QStringLiteral("Nationalité:"), 0, true);
    edNiss = ajoute("edNiss", QStringLiteral("N° Registre National:"), 0, true);
    // setValidator takes no ownership; the parent given here is what deletes the validator.
    edNiss->setValidator(new TDgValidateurMajuscules(edNiss));
    edTelephone = ajoute("edTelephone", QStringLiteral("GSM élève:"), 0, false);
    edMailEleve = ajoute("edMailEleve", QStringLiteral("Courriel élève:"), 0, false);
    edCompteBancaireEleve = ajoute("edCompteBancaireEleve", QStringLiteral("Compte bancaire:"), 0, false);
    LieAColonne(edLieuNaissance, QStringLiteral("ELEVES"), QStringLiteral("LIEU_NAISSANCE"));
    LieAColonne(edNiss, QStringLiteral("ELEVES"), QStringLiteral("NISS"));
    LieAColonne(edTelephone, QStringLiteral("ELEVES"), QStringLiteral("TELEPHONE"));
    LieAColonne(edMailEleve, QStringLiteral("INFO_ELEVE"), QStringLiteral("MAIL_ELEVE"));
    LieAColonne(edCompteBancaireEleve, QStringLiteral("INFO_ELEVE"), QStringLiteral("COMPTE_BANCAIRE"));
    edNiveauCompetence = new QComboBox(this);
    edNiveauCompetence->setObjectName(QStringLiteral("edNiveauCompetence"));
    edNiveauCompetence->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    edNiveauCompetence->setCurrentIndex(-1);
    grille->addWidget(new QLabel(QStringLiteral("Niveau de compétences:"), this), ligne, 0);
    grille->addWidget(edNiveauCompetence, ligne, 1);
    // The eight boxes take rows 0 to 7 and the level row 8, so the empty row 9 takes the spare
    // height.
    grille->setRowStretch(ligne + 1, 1);
    grille->setColumnStretch(1, 1);

    // editingFinished comes on Enter as well as on leaving, so a handler can run while its box
    // still has the focus.
    connect(edLieuNaissance, &QLineEdit::editingFinished, this, [this] { edLieuNaissanceExit(); });
    connect(edNiss, &QLineEdit::editingFinished, this, [this] { edNissExit(); });
    connect(edTelephone, &QLineEdit::editingFinished, this, [this] { edTelephoneExit(); });
    connect(edMailEleve, &QLineEdit::editingFinished, this, [this] { edMailEleveExit(); });
    connect(edCompteBancaireEleve, &QLineEdit::editingFinished, this, [this] { edCompteBancaireEleveExit(); });
    // activated comes from the user's choice only, not from setCurrentIndex, so loading a pupil
    // does not write his level.
    connect(edNiveauCompetence, &QComboBox::activated, this, [this] { edNiveauCompetenceChange(); });
    TCrochetSaisie::Installe(edLieuNaissance)->Entree = [this] { edLieuNaissanceEnter(edLieuNaissance); };
    TCrochetSaisie::Installe(edTelephone)->Entree = [this] { edTelephoneEnter(); };

    // The header belongs to the window; its identity boxes write through this
    // page, which holds the other identity values. Enter in the first name
    // ends the first name's editing, which writes the same identity.
    TFrmEtudiant &f = Fenetre();
    connect(f.edNom, &QLineEdit::editingFinished, this, [this] { edNomExit(); });
    connect(f.edPrenom, &QLineEdit::editingFinished, this, [this] { edPrenomExit(); });
    connect(f.edMatricule, &QLineEdit::editingFinished, this, [this] { edMatriculeExit(); });
    // These hooks belong to the header's boxes but hold this page's pointer, so the page must
    // exist for as long as those boxes receive events.
    TCrochetSaisie::Installe(f.edNom)->Entree = [this] { edNomEnter(); };
    TCrochetSaisie::Installe(f.edPrenom)->Entree = [this] { edPrenomEnter(); };
    TCrochetSaisie::Installe(f.edMatricule)->Clic = [this] { edMatriculeClick(); };
    // The age box acts for the matricule: a click in it selects the matricule's text, and leaving
    // it saves a matricule still marked as modified.
    TCrochetSaisie *age = TCrochetSaisie::Installe(f.edAge);
    age->Clic = [this] { edMatriculeClick(); };
    age->Sortie = [this] { edMatriculeExit(); };
}

bool TPageDonneesGenerales::ChargePour(const TEleve *eleve) const
{
    // The id is compared as well as the address, since a new pupil object may be created where an
    // old one was. Before the first Charge the kept pointer is null and the answer is false.
    return eleve && eleve == m_eleveCharge && eleve->ELEVE_ID == m_eleveIdCharge;
}

void TPageDonneesGenerales::Charge()
{
    TFrmEtudiant &f = Fenetre();
    VerrouilleSaisie(this, !f.PeutModifier(), RaisonSansDroitModification());
    TEleve &e = *f.Eleve();
    const tInfoEleve info = e.GetInfo();
    TInfoEleveAffiche &affiche = f.cdsInfoEleve;
    affiche.NATIONALITE = info.CODE_NATIONALITE;
    affiche.PAYSNAISSANCE = info.CODE_PAYS_NAIS;
    affiche.LIEUNAISSANCE = info.LIEU_NAISSANCE;
    affiche.SEXE = info.SEXE_TYPE;
    affiche.MAIL_ELEVE = e.GetMailEleve();

    // The birth date is read from the display record but not set here, so the record must hold it
    // before this page loads.
    AfficheTexte(edDateNaissance, FormatDateShort(affiche.DATENAISSANCE));
    AfficheTexte(edPaysNaissance, affiche.PAYSNAISSANCE);
    AfficheTexte(edNationalite, affiche.NATIONALITE);
    AfficheTexte(edLieuNaissance, info.LIEU_NAISSANCE);
    AfficheTexte(edNiss, info.NISS);
    AfficheTexte(edTelephone, info.TELEPHONE);
    AfficheTexte(edMailEleve, affiche.MAIL_ELEVE);
    m_compteAffiche = e.LoadCompteBancaire();
    m_niveauAffiche = e.LoadLevelCompetence();
    AfficheTexte(edCompteBancaireEleve, m_compteAffiche);
    {
        const QSignalBlocker bloque(edNiveauCompetence);
        // A level outside A, B and C gives index -1 and shows nothing, while m_niveauAffiche still
        // keeps the stored text for the next write.
        edNiveauCompetence->setCurrentIndex(edNiveauCompetence->findText(m_niveauAffiche));
    }
    // A box that had the focus when the pupil changed may still be bold.
    for (QLineEdit *box : {edLieuNaissance, edTelephone})
        PoliceNormale(box);

    // The window opens the header's name for a past year or a struck-off
    // pupil; birth place and national number follow the same rule.
    const bool identiteOuverte = !f.edNom->isReadOnly();
    // The lock is copied from edNom, so the window must have set that box before it calls Charge.
    for (QLineEdit *box : {edLieuNaissance, edNiss})
        VerrouilleSaisie(box, !identiteOuverte, RaisonIdentite());

    // Noted last: until the boxes are filled, ChargePour refuses this pupil and EcritIdentite
    // takes his stored values instead.
    m_eleveCharge = &e;
    m_eleveIdCharge = e.ELEVE_ID;
}

void TPageDonneesGenerales::EcritIdentite()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    TEleve *e = f.Eleve();
    QString telephone, niss, lieu;
    // The setter takes all five values, so the untouched ones must be right too. If the header
    // shows pupil B while the boxes hold pupil A, a new name for B is sent with B's stored phone,
    // number and birth place.
    if (ChargePour(e)) {
        telephone = edTelephone->text();
        niss = edNiss->text();
        lieu = edLieuNaissance->text();
    } else {
        // The page still shows another pupil: his values must not be
        // written on this one.
        const tInfoEleve info = e->GetInfo();
        telephone = info.TELEPHONE;
        niss = info.NISS;
        lieu = info.LIEU_NAISSANCE;
    }
    try {
        e->SetIdentite(f.edNom->text(), f.edPrenom->text(), telephone, niss, lieu);
    } catch (const Exception &) {
        // The setter has told the user; the handler ends here.
        return;
    }
    // Otherwise lieu came from the stored record and the display record has nothing new to learn.
    if (ChargePour(e))
        f.cdsInfoEleve.LIEUNAISSANCE = lieu;
}

void TPageDonneesGenerales::edNomExit()
{
    // A locked box can still be left, so the handler has to test the lock itself.
    if (!Fenetre().edNom->isReadOnly())
        EcritIdentite();
}

void TPageDonneesGenerales::edPrenomExit()
{
    if (!Fenetre().edPrenom->isReadOnly())
        EcritIdentite();
}

void TPageDonneesGenerales::edLieuNaissanceExit()
{
    // Done before the lock test, so that the box returns to normal weight even if it was locked
    // while focused.
    PoliceNormale(edLieuNaissance);
    if (!edLieuNaissance->isReadOnly())
        EcritIdentite();
}

void TPageDonneesGenerales::edNissExit()
{
    if (!edNiss->isReadOnly())
        EcritIdentite();
}

void TPageDonneesGenerales::edTelephoneExit()
{
    PoliceNormale(edTelephone);
    EcritIdentite();
}

void TPageDonneesGenerales::edMailEleveExit()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche() || !f.MemeAnneeQueMain())
        return;
    const QString mail = edMailEleve->text().trimmed();
    try {
        // The second argument is the value last shown. Changing "x" to "y" passes (y, x); the
        // record then takes "y", so a later change to "z" passes (z, y).
        f.Eleve()->SetMailEleve(mail, f.cdsInfoEleve.MAIL_ELEVE);
    } catch (const Exception &) {
        return;
    }
    f.cdsInfoEleve.MAIL_ELEVE = mail;
}

void TPageDonneesGenerales::edCompteBancaireEleveExit()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche() || !f.MemeAnneeQueMain())
        return;
    // Unlike the mail address, the account is passed on exactly as typed, spaces included.
    const QString compte = edCompteBancaireEleve->text();
    try {
        f.Eleve()->SetCompteBancaire(compte, m_compteAffiche);
    } catch (const Exception &) {
        return;
    }
    m_compteAffiche = compte;
}

void TPageDonneesGenerales::edNiveauCompetenceChange()
{
    TFrmEtudiant &f = Fenetre();
    if (f.Chargement() || !f.EleveAffiche() || !f.MemeAnneeQueMain())
        return;
    const QString niveau = edNiveauCompetence->currentText();
    try {
        f.Eleve()->SetLevelCompetence(niveau, m_niveauAffiche);
    } catch (const Exception &) {
        return;
    }
    m_niveauAffiche = niveau;
}

void TPageDonneesGenerales::edMatriculeExit()
{
    TFrmEtudiant &f = Fenetre();
    // Qt marks the box modified on typing and clears the mark on setText, so passing through an
    // untouched matricule writes nothing.
    if (!f.EleveAffiche() || !f.edMatricule->isModified() || !GlobalParams.MATR_MODIF)
        return;
    try {
        f.Eleve()->SetMatricule(f.edMatricule->text());
    } catch (const Exception &) {
        return;
    }
    // Without this, leaving the age box would write the same matricule again. After a failure the
    // mark stays, so the next exit tries once more.
    f.edMatricule->setModified(false);
}

void TPageDonneesGenerales::edMatriculeClick()
{
    Fenetre().edMatricule->selectAll();
}

void TPageDonneesGenerales::edNomEnter()
{
    // No exit handler of this page gives the box its former colour back.
    SetControlColour(Fenetre().edNom, Qt::white);
}

void TPageDonneesGenerales::edPrenomEnter()
{
    SetControlColour(Fenetre().edPrenom, Qt::white);
}

void TPageDonneesGenerales::edTelephoneEnter()
{
    DgPoliceGrasse(edTelephone, true);
}

void TPageDonneesGenerales::edLieuNaissanceEnter(QLineEdit *box)
{
    if (!box->isReadOnly())
        DgPoliceGrasse(box, true);
}

void TPageDonneesGenerales::PoliceNormale(QLineEdit *box)
{
    DgPoliceGrasse(box, false);
}
