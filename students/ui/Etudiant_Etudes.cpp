/*
 * Shows and saves a pupil's studies: class, languages, titulaire, former school, free-pupil state,
 * certificate date and exit. AuAffichage must have filled the lists before Charge selects the
 * pupil's codes in them; Charge also copies the study row into the window's display record and
 * keeps two dates that later writes send back. Saving takes separate paths: cmbLM1Exit for
 * languages, titulaire and former school, EcritInfosEtude for the check boxes and the free date,
 * and direct calls on the pupil for certificate, exit and year in the degree. Loading must not set
 * off these writes, so signals are blocked, user-only signals are connected and Chargement is
 * tested.
 */
#include "students/ui/Etudiant_Etudes.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "shell/Frm_Main.h"
#include "students/ui/FrmSortie.h"
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/SaisieVerrouillee.h"
#include "students/ui/TexteAffiche.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The administration's vocational classes whose second and third
// languages are chosen from the list only.
const QStringList kEtudesClassesLanguesSiel = {
    QStringLiteral("1 D2 3 TQ"), QStringLiteral("1 D2 4 TQ"), QStringLiteral("1 D3 5 TQ"),
    QStringLiteral("1 D3 6 TQ"), QStringLiteral("1 D2 3 P"),  QStringLiteral("1 D2 4 P"),
    QStringLiteral("1 D3 5 P"),  QStringLiteral("1 D3 6 P"),  QStringLiteral("1 D3 7 P"),
    QStringLiteral("1 D3 7B P"), QStringLiteral("1 D3 7 TQ")};

bool EtudesDrapeau(const QString &valeur)
{
    // The flag is stored as text: "1" and " 1 " count as set, while "0", an empty text or anything
    // else counts as not set.
    return valeur.trimmed() == QLatin1String("1");
}

TDateTime EtudesDateDe(const QDateEdit *picker)
{
    // A QDateEdit holds a date at all times, so this gives no empty date. Having no date must be
    // told by a flag or by another control.
    return TDateTime::FromDate(picker->date());
}

// The code of the chosen entry of a list whose entries follow `codes`; no
// choice, or a text typed outside the list, gives no code.
QString EtudesCodeChoisi(const QComboBox *combo, const QStringList &codes)
{
    // The index alone is not enough for an editable list. If entry 2 is chosen and the user then
    // types over it, the index can still be 2 while the text differs; the result is then an empty
    // code, not codes[2].
    const int index = combo->currentIndex();
    if (index < 0 || index >= codes.size())
        return QString();
    if (combo->isEditable() && combo->currentText() != combo->itemText(index))
        return QString();
    return codes.at(index);
}

void EtudesSelectionneCode(QComboBox *combo, const QStringList &codes, const QString &code)
{
    // The stored code is trimmed before the search, so "AB " finds "AB". An unknown or empty code
    // gives -1, which leaves the list without a choice.
    const int index = codes.indexOf(code.trimmed());
    // Already shown: choosing it again would lay the box out anew.
    if (combo->currentIndex() == index && combo->currentText() == combo->itemText(index))
        return;
    combo->setCurrentIndex(index);
}

QLineEdit *EtudesValeur(QWidget *parent, const char *nom)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nom));
    // Locked from the start with the reason for enrolment data; a caller may lock the box again
    // with a more exact one.
    VerrouilleSaisie(e, true, RaisonDonneesInscription());
    return e;
}

QComboBox *EtudesListe(QWidget *parent, const char *nom)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(nom));
    // By default Enter in an editable list adds the typed text as a new entry. That would shift
    // the entries against the code lists, which are matched by position alone.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QDateEdit *EtudesDate(QWidget *parent, const char *nom)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(nom));
    // Also needed by the constructor, which connects to the certificate picker's calendar: without
    // the popup, calendarWidget() returns null.
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

QCheckBox *EtudesCase(QWidget *parent, const char *nom, const char *libelle)
{
    // The label may hold accents and is read as UTF-8; the object name is plain ASCII.
    auto *c = new QCheckBox(QString::fromUtf8(libelle), parent);
    c->setObjectName(QString::fromLatin1(nom));
    return c;
}

// Drops the picker's calendar down: Qt has no key for it, only a press on
// the picker's arrow.
void EtudesOuvreCalendrier(QDateEdit *picker)
{
    // Aims 6 pixels inside the edge that carries the arrow, at half height: a picker 120 wide and
    // 24 high is pressed at (114, 12), or at (6, 12) in a right-to-left layout. The picker must
    // already be laid out, or its width is not the one on screen.
    const QPointF fleche(picker->layoutDirection() == Qt::RightToLeft ? 6 : picker->width() - 6,
                         picker->height() / 2);
    QMouseEvent appui(QEvent::MouseButtonPress, fleche, picker->mapToGlobal(fleche), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(picker, &appui);
}

} // namespace

TPageEtudes::TPageEtudes(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    auto *racine = new QVBoxLayout(this);

    auto *etude = new QGroupBox(this);
    auto *g = new QGridLayout(etude);
    auto libelle = [etude](const char *texte) { return new QLabel(QString::fromUtf8(texte), etude); };
    edCodeClasse = EtudesValeur(etude, "edCodeClasse");
    edCodeGrille = EtudesValeur(etude, "edCodeGrille");
    edSousClasse = EtudesValeur(etude, "edSousClasse");
    edOption = EtudesValeur(etude, "edOption");
    edClasse = EtudesValeur(etude, "edClasse");
    edImplantation = EtudesValeur(etude, "edImplantation");
    edAnnee = EtudesValeur(etude, "edAnnee");
    edDateInscription = EtudesValeur(etude, "edDateInscription");
    edDateSortie = EtudesValeur(etude, "edDateSortie");
    edInterneExterne = EtudesValeur(etude, "edInterneExterne");
    // These four follow from the pupil's class, so they are locked with the class-change reason
    // instead of the general one given by EtudesValeur.
    for (QLineEdit *classe : {edCodeClasse, edCodeGrille, edSousClasse, edImplantation})
        VerrouilleSaisie(classe, true, RaisonChangementClasse());
    // Made directly and not through EtudesValeur, because this is the one text box of the group
    // that the user may fill in.
    edAncienneEcole = new QLineEdit(etude);
    edAncienneEcole->setObjectName(QStringLiteral("edAncienneEcole"));
    LieAColonne(edAncienneEcole, QStringLiteral("ETUDES"), QStringLiteral("ANCIENNE_ECOLE"));
    g->addWidget(libelle("Code Classe:"), 0, 0);
    g->addWidget(edCodeClasse, 0, 1);
    g->addWidget(libelle("Code Grille:"), 0, 2);
    g->addWidget(edCodeGrille, 0, 3);
    g->addWidget(libelle("Sous-Classe:"), 0, 4);
    g->addWidget(edSousClasse, 0, 5);
    g->addWidget(libelle("Option:"), 1, 0);
    g->addWidget(edOption, 1, 1, 1, 5);
    g->addWidget(libelle("Classe:"), 2, 0);
    g->addWidget(edClasse, 2, 1, 1, 3);
    g->addWidget(libelle("Implantation:"), 2, 4);
    g->addWidget(edImplantation, 2, 5);
    g->addWidget(libelle("Année:"), 3, 0);
    g->addWidget(edAnnee, 3, 1, 1, 3);
    lblAnneeDegreCefa = libelle("Année dans le degré : ");
    lblAnneeDegreCefa->setObjectName(QStringLiteral("lblAnneeDegreCefa"));
    cmbAnneeDegreCefa = EtudesListe(etude, "cmbAnneeDegreCefa");
    // The order counts: the entry's index plus one is the number stored, and Charge makes the same
    // step backwards.
    cmbAnneeDegreCefa->addItems({QStringLiteral("1re année de formation dans le degré"),
                                 QStringLiteral("2e année de formation dans le degré")});
    g->addWidget(lblAnneeDegreCefa, 4, 0, 1, 2);
    g->addWidget(cmbAnneeDegreCefa, 4, 2, 1, 4);
    g->addWidget(libelle("Date d'inscription:"), 5, 0);
    g->addWidget(edDateInscription, 5, 1);
    g->addWidget(libelle("Date de sortie:"), 5, 2);
    g->addWidget(edDateSortie, 5, 3);
    g->addWidget(libelle("Interne - Externe:"), 5, 4);
    g->addWidget(edInterneExterne, 5, 5);
    g->addWidget(libelle("Ancienne école :"), 6, 0);
    g->addWidget(edAncienneEcole, 6, 1, 1, 5);
    racine->addWidget(etude);

    auto *options = new QGroupBox(this);
    auto *o = new QGridLayout(options);
    panLangue1 = new QWidget(options);
    panLangue1->setObjectName(QStringLiteral("panLangue1"));
    auto *l1 = new QHBoxLayout(panLangue1);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->addWidget(new QLabel(QStringLiteral("Langue 1:"), panLangue1));
    cmbLM1 = EtudesListe(panLangue1, "cmbLM1");
    l1->addWidget(cmbLM1, 1);
    // Qt keeps the children of a disabled panel disabled, so cmbLM1 takes no input even when
    // ActiveSaisies unlocks it. Its code is still read and passed on when cmbLM1Exit saves.
    panLangue1->setEnabled(false);
    panLangues = new QWidget(options);
    panLangues->setObjectName(QStringLiteral("panLangues"));
    auto *l23 = new QHBoxLayout(panLangues);
    l23->setContentsMargins(0, 0, 0, 0);
    l23->addWidget(new QLabel(QStringLiteral("Langue 2:"), panLangues));
    cmbLM2 = EtudesListe(panLangues, "cmbLM2");
    l23->addWidget(cmbLM2, 1);
    l23->addWidget(new QLabel(QStringLiteral("Langue 3:"), panLangues));
    cmbLM3 = EtudesListe(panLangues, "cmbLM3");
    l23->addWidget(cmbLM3, 1);
    panReligion = new QWidget(options);
    panReligion->setObjectName(QStringLiteral("panReligion"));
    auto *r = new QHBoxLayout(panReligion);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(new QLabel(QStringLiteral("Choix Philo.:"), panReligion));
    cmbReligion = EtudesListe(panReligion, "cmbReligion");
    r->addWidget(cmbReligion, 1);
    // The philosophical choice is changed elsewhere, never here.
    panReligion->setEnabled(false);
    cmbProfs = EtudesListe(options, "cmbProfs");
    cmbProfs->setEditable(true);
    o->addWidget(panLangue1, 0, 0);
    o->addWidget(panLangues, 0, 1, 1, 2);
    o->addWidget(panReligion, 1, 0);
    o->addWidget(new QLabel(QStringLiteral("Nom du titulaire:"), options), 1, 1);
    o->addWidget(cmbProfs, 1, 2);
    racine->addWidget(options);

    auto *drapeaux = new QGroupBox(this);
    auto *d = new QGridLayout(drapeaux);
    cbEleveLibre = EtudesCase(drapeaux, "cbEleveLibre", "Eleve libre depuis le :");
    dtEleveLibre = EtudesDate(drapeaux, "dtEleveLibre");
    cbDemandeRecouvrement = EtudesCase(drapeaux, "cbDemandeRecouvrement", "En demande de recouvrement");
    cbDemandeRecouvrement->setToolTip(
        QStringLiteral("En demande de recouvrement de la qualité d'élève régulier"));
    cbDispense = EtudesCase(drapeaux, "cbDispense", "Dispensé des cours généraux");
    cbPasRecopierPhase = EtudesCase(drapeaux, "cbPasRecopierPhase",
                                    "Ne pas recopier les compétences seuils de l'année précédente");
    d->addWidget(cbEleveLibre, 0, 0);
    d->addWidget(dtEleveLibre, 0, 1);
    d->addWidget(cbDemandeRecouvrement, 0, 2);
    d->addWidget(cbDispense, 1, 0, 1, 3);
    d->addWidget(cbPasRecopierPhase, 2, 0, 1, 3);
    racine->addWidget(drapeaux);

    panCertificat = new QWidget(this);
    panCertificat->setObjectName(QStringLiteral("panCertificat"));
    auto *c = new QHBoxLayout(panCertificat);
    c->addWidget(new QLabel(QStringLiteral("Obtention du certificat:"), panCertificat));
    dtDateObtentionCertificat = EtudesDate(panCertificat, "dtDateObtentionCertificat");
    // Stands in for the picker while no certificate date is stored; AfficheCertificat swaps the
    // two.
    edCertificatVide = EtudesValeur(panCertificat, "edCertificatVide");
    btnCalendrier = new QToolButton(panCertificat);
    btnCalendrier->setObjectName(QStringLiteral("btnCalendrier"));
    btnCalendrier->setText(QStringLiteral("..."));
    btnCalendrier->setToolTip(
        QStringLiteral("Indiquer la date d'obtention du certificat pour les élèves de C3D"));
    btnEffacer = new QToolButton(panCertificat);
    btnEffacer->setObjectName(QStringLiteral("btnEffacer"));
    btnEffacer->setText(QStringLiteral("X"));
    btnEffacer->setToolTip(QStringLiteral("Supprimer la date d'obtention du certificat"));
    c->addWidget(dtDateObtentionCertificat);
    c->addWidget(edCertificatVide);
    c->addWidget(btnCalendrier);
    c->addWidget(btnEffacer);
    c->addStretch(1);
    racine->addWidget(panCertificat);

    panIntegration = new QWidget(this);
    panIntegration->setObjectName(QStringLiteral("panIntegration"));
    auto *i = new QHBoxLayout(panIntegration);
    i->addWidget(new QLabel(QStringLiteral("Elève DASPA intégré dans la classe le :"), panIntegration));
    edDateIntegration = EtudesValeur(panIntegration, "edDateIntegration");
    i->addWidget(edDateIntegration);
    i->addStretch(1);
    racine->addWidget(panIntegration);

    SpeedButton1 = new QPushButton(QStringLiteral("Sortir un élève"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    auto *bas = new QHBoxLayout;
    bas->addStretch(1);
    bas->addWidget(SpeedButton1);
    racine->addLayout(bas);
    racine->addStretch(1);

    // QComboBox has no signal for losing the focus, so eventFilter watches these boxes. Leaving
    // dtEleveLibre saves the free-pupil data; leaving one of the others saves the languages and
    // titulaire.
    for (QWidget *quitte : {static_cast<QWidget *>(cmbLM1), static_cast<QWidget *>(cmbLM2),
                            static_cast<QWidget *>(cmbLM3), static_cast<QWidget *>(cmbReligion),
                            static_cast<QWidget *>(cmbProfs), static_cast<QWidget *>(dtEleveLibre)})
        quitte->installEventFilter(this);
    // The former school is saved with the languages and the titulaire, so it shares their handler.
    connect(edAncienneEcole, &QLineEdit::editingFinished, this, [this] { cmbLM1Exit(); });
    // lineEdit() exists only because the list was made editable above; on a plain list it returns
    // null.
    connect(cmbProfs->lineEdit(), &QLineEdit::returnPressed, this, [this] { cmbProfsAccept(); });
    // clicked follows the user's action only. The setChecked calls in Charge do not emit it, so
    // showing a pupil writes nothing even though these boxes are not blocked there.
    connect(cbEleveLibre, &QCheckBox::clicked, this, [this] { cbEleveLibreClick(); });
    connect(cbDemandeRecouvrement, &QCheckBox::clicked, this, [this] { cbEleveLibreClick(); });
    connect(cbDispense, &QCheckBox::clicked, this, [this] { cbDispenseClick(); });
    connect(cbPasRecopierPhase, &QCheckBox::clicked, this, [this] { cbDispenseClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(btnCalendrier, &QToolButton::clicked, this, [this] { btnCalendrierClick(); });
    connect(btnEffacer, &QToolButton::clicked, this, [this] { btnEffacerClick(); });
    // The pick from the calendar, not the typing, writes the date.
    connect(dtDateObtentionCertificat->calendarWidget(), &QCalendarWidget::clicked, this,
            [this](const QDate &date) { dtDateObtentionCertificatCloseUp(date); });
    // As with clicked, activated is not emitted by setCurrentIndex, so only a choice by the user
    // is written.
    connect(cmbAnneeDegreCefa, &QComboBox::activated, this, [this] { cmbAnneeDegreCefaChange(); });
}

bool TPageEtudes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Opening a list or leaving the application is not leaving the box.
        const Qt::FocusReason raison = static_cast<QFocusEvent *>(event)->reason();
        if (raison != Qt::PopupFocusReason && raison != Qt::ActiveWindowFocusReason) {
            if (watched == dtEleveLibre)
                dtEleveLibreExit();
            else
                cmbLM1Exit();
        }
    }
    // The event is passed on, so the control still handles the loss of focus after the save has
    // run.
    return TPageEtudiant::eventFilter(watched, event);
}

void TPageEtudes::AuAffichage()
{
    // Emptying and refilling the lists changes their selection, which must not be taken for a
    // choice. The pupil's own choices are lost here and have to be selected again by Charge.
    const QSignalBlocker b1(cmbLM1), b2(cmbLM2), b3(cmbLM3), b4(cmbReligion), b5(cmbProfs);
    for (QComboBox *langue : {cmbLM1, cmbLM2, cmbLM3}) {
        langue->clear();
        // Entry number i must stand for CodesLangues[i]: the code is found by position, so nothing
        // may be sorted or left out here.
        langue->addItems(Langues);
    }
    cmbReligion->clear();
    cmbReligion->addItems(CoursPhilosophiques);
    cmbProfs->clear();
    // Without a school the teacher list simply stays empty.
    TEcole *ecole = Fenetre().Ecole();
    if (!ecole)
        return;
    TProfesseurs *profs = ecole->GetProfesseurs();
    for (int i = 0; i < profs->Count(); ++i) {
        TProfesseur *p = profs->GetItem(i);
        // The entry keeps the teacher's address, which cmbLM1Exit casts back and
        // SelectionneTitulaire searches for. The list must therefore be refilled whenever the
        // school's teacher objects are replaced.
        if (!p->OBSOLETE)
            cmbProfs->addItem(p->NOM + QLatin1Char(' ') + p->PRENOM, QVariant::fromValue<void *>(p));
    }
    // Qt selects the first entry added to an empty list; without this line the first teacher would
    // appear as chosen.
    cmbProfs->setCurrentIndex(-1);
}

void TPageEtudes::ActiveSaisies(bool actif)
{
    const TFrmEtudiant &f = Fenetre();
    // Matters only when the boxes are locked. A user without the right gets that reason even in a
    // past year; the past-year reason is for a user who could otherwise edit.
    const QString raison = f.PeutModifier() ? RaisonAnneePassee() : RaisonSansDroitModification();
    for (QWidget *saisie : std::initializer_list<QWidget *>{
             cmbLM1, cmbLM2, cmbLM3, cmbReligion, cmbProfs, edAncienneEcole, dtEleveLibre,
             cbDemandeRecouvrement, cbDispense, cbPasRecopierPhase, dtDateObtentionCertificat, btnCalendrier,
             btnEffacer, cmbAnneeDegreCefa})
        VerrouilleSaisie(saisie, !actif, raison);
}

void TPageEtudes::Charge()
{
    TFrmEtudiant &f = Fenetre();
    TEleve &e = *f.Eleve();
    // The blockers hold until Charge returns, so every selection made below stays silent,
    // including the ones made in the helpers.
    const QSignalBlocker b1(cmbLM1), b2(cmbLM2), b3(cmbLM3), b4(cmbReligion), b5(cmbProfs),
        b6(cmbAnneeDegreCefa);
    // A user with the right looking at a past year gets false here: the inputs are locked, yet
    // cbEleveLibre is enabled just below.
    const bool modifiable = f.PeutModifier() && !f.AnneePassee();
    ActiveSaisies(modifiable);
    // The free-pupil state may be corrected in a past year too (the writer
    // finds that year's row), never by a read-only user.
    cbEleveLibre->setEnabled(f.PeutModifier());

    const tEtudeEleve etude = e.GetEtude();
    // The display record is more than a copy for the screen: cmbLM1Exit takes the class, grid,
    // enrolment date and other row values from it when it has to write the row.
    TInfoEleveAffiche &info = f.cdsInfoEleve;
    info.CLASSE_CODE = etude.CLASSE_CODE;
    info.GRILLE_CODE = etude.GRILLE_CODE;
    info.SOUS_CLASSE = etude.SOUS_CLASSE;
    info.DESCRIPTIF = etude.DESCRIPTIF;
    info.IMPLANTATION = etude.CODE_IMPLANTATION;
    info.CODE_RELIGION = etude.CODE_RELIGION;
    info.CODE_LANGUE = etude.CODE_LANGUE;
    info.CODE_LANGUE_2 = etude.CODE_LANGUE_2;
    info.CODE_LANGUE_3 = etude.CODE_LANGUE_3;
    info.CODE_INTEXT = etude.CODE_INTEXT;
    info.ANCIENNE_ECOLE = etude.ANCIENNE_ECOLE;
    info.DEGRE = etude.DEGRE;
    info.ANNEE = etude.ANNEE;
    info.INSCRIPTION_DATE = etude.INSCRIPTION_DATE;
    m_dateInscription = etude.INSCRIPTION_DATE;
    // The pupil's own exit date decides whether there is one. If it is zero, a date left in the
    // study row is neither shown nor sent back by later writes.
    m_dateSortie = e.DATE_SORTIE.IsZero() ? TDateTime() : etude.DATE_SORTIE;
    info.DATE_SORTIE = m_dateSortie;
    AfficheTexte(edCodeClasse, etude.CLASSE_CODE);
    AfficheTexte(edCodeGrille, etude.GRILLE_CODE);
    AfficheTexte(edSousClasse, etude.SOUS_CLASSE);
    AfficheTexte(edOption, etude.DESCRIPTIF);
    AfficheTexte(edClasse, e.Classe ? e.Classe->GetLibelle() : QString());
    AfficheTexte(edImplantation, etude.CODE_IMPLANTATION);
    AfficheTexte(edDateInscription, FormatDateShort(m_dateInscription));
    AfficheTexte(edDateSortie, FormatDateShort(m_dateSortie));
    const QString intext = etude.CODE_INTEXT.trimmed();
    AfficheTexte(edInterneExterne, intext == QLatin1String("I")   ? QStringLiteral("Interne")
                                   : intext == QLatin1String("E") ? QStringLiteral("Externe")
                                                                  : QString());
    AfficheTexte(edAncienneEcole, etude.ANCIENNE_ECOLE);
    edAncienneEcole->setModified(false);

    QString annee = OrdinalYearLabel(etude.NIVEAU) + QStringLiteral(" année ") +
                    (e.Classe ? e.Classe->GetLibelleType() : QString());
    // The usual label is replaced only when the class code contains "R D2" or "R D3"; an article
    // 45 pupil with another code keeps the label built above.
    if (etude.FlgArticle45) {
        if (etude.CLASSE_CODE.contains(QLatin1String("R D2")))
            annee = QStringLiteral("Degré inférieur article 45");
        else if (etude.CLASSE_CODE.contains(QLatin1String("R D3")))
            annee = QStringLiteral("Degré supérieur article 45");
    }
    AfficheTexte(edAnnee, annee);
    info.LIBELLEANNEE = annee;
    lblAnneeDegreCefa->setVisible(etude.FlgArticle45);
    cmbAnneeDegreCefa->setVisible(etude.FlgArticle45);

    cbEleveLibre->setChecked(etude.FlgDateLibre);
    cbDemandeRecouvrement->setChecked(etude.FlgDemandeRecouvrement);
    cbDispense->setChecked(EtudesDrapeau(etude.DISPENSE_CG));
    cbPasRecopierPhase->setChecked(EtudesDrapeau(etude.IGNORE_AN_PHASE));
    // For a pupil who is not free the hidden picker is set to the present day. Ticking
    // cbEleveLibre then shows that date and saves it at once, and the user can correct it
    // afterwards.
    dtEleveLibre->setDate((etude.FlgDateLibre ? etude.DATE_LIBRE : Clock::Now()).ToDate());
    dtEleveLibre->setVisible(etude.FlgDateLibre);
    cbDemandeRecouvrement->setVisible(etude.FlgDateLibre);

    // Level 6 shows the certificate panel, level 5 does not.
    panCertificat->setVisible(etude.NIVEAU > 5);
    if (!etude.DATE_CERTIFICAT.IsZero())
        dtDateObtentionCertificat->setDate(etude.DATE_CERTIFICAT.ToDate());
    else
        dtDateObtentionCertificat->setDate(Clock::Today().ToDate());
    // With no stored date the picker was set to today only because it needs some date; this call
    // hides it, so today is not mistaken for the certificate's date.
    AfficheCertificat(!etude.DATE_CERTIFICAT.IsZero());

    // Both conditions are needed: the "Siel (ordinaire)" setting and a class code equal to one in
    // the list. Then languages 2 and 3 can be used but only chosen from their entries; otherwise
    // their panel is disabled.
    const bool siel = GlobalParams.SRCINFELEV == QLatin1String("Siel (ordinaire)") &&
                      kEtudesClassesLanguesSiel.contains(etude.CLASSE_CODE.trimmed());
    panLangues->setEnabled(siel);
    // The mode is set before the codes are selected, because a list made non-editable loses its
    // text box and whatever was typed in it.
    cmbLM1->setEditable(true);
    cmbLM2->setEditable(!siel);
    cmbLM3->setEditable(!siel);
    EtudesSelectionneCode(cmbLM1, CodesLangues, etude.CODE_LANGUE);
    EtudesSelectionneCode(cmbLM2, CodesLangues, etude.CODE_LANGUE_2);
    EtudesSelectionneCode(cmbLM3, CodesLangues, etude.CODE_LANGUE_3);
    EtudesSelectionneCode(cmbReligion, CodesCoursPhilosophiques, etude.CODE_RELIGION);
    SelectionneTitulaire();

    // Stored 1 selects entry 0 and stored 2 selects entry 1; other values select nothing.
    cmbAnneeDegreCefa->setCurrentIndex(etude.CEFA_ANNEE_DEGRE == 1   ? 0
                                       : etude.CEFA_ANNEE_DEGRE == 2 ? 1
                                                                     : -1);
    panIntegration->setVisible(e.IsIntegre());
    AfficheTexte(edDateIntegration, e.IsIntegre() ? FormatDateShort(e.DATE_INTEGRATION) : QString());
}

void TPageEtudes::SelectionneTitulaire()
{
    TProfesseur *titulaire = Fenetre().EleveAffiche() ? Fenetre().Eleve()->GetTitulaire() : nullptr;
    const QSignalBlocker bloque(cmbProfs);
    // The search goes by object address, not by name. A titulaire missing from the list, for
    // example one marked obsolete, gives -1 and an empty box.
    const int index = titulaire ? cmbProfs->findData(QVariant::fromValue<void *>(titulaire)) : -1;
    cmbProfs->setCurrentIndex(index);
    if (index < 0)
        cmbProfs->clearEditText();
}

void TPageEtudes::cmbProfsAccept()
{
    // MatchFixedString ignores case but needs the whole text: "abc def" finds "ABC Def", while
    // "abc" alone finds nothing and empties the box.
    const int index = cmbProfs->findText(cmbProfs->currentText(), Qt::MatchFixedString);
    const QSignalBlocker bloque(cmbProfs);
    cmbProfs->setCurrentIndex(index);
    if (index < 0)
        cmbProfs->clearEditText();
}

bool TPageEtudes::PeutEcrireEtude() const
{
    const TFrmEtudiant &f = Fenetre();
    // EleveAffiche comes first, as the rest makes sense only with a pupil shown. Loading is
    // excluded because the focus may move while the boxes hold a mixture of the old and new pupil.
    return f.EleveAffiche() && !f.Chargement() && f.MemeAnneeQueMain() && !f.AnneePassee() &&
           f.PeutModifier();
}

void TPageEtudes::cmbLM1Exit()
{
    if (!PeutEcrireEtude())
        return;
    // The user may leave the box without pressing Enter. The typed name must become an entry
    // first, since currentData below belongs to the selected entry and not to the text.
    cmbProfsAccept();
    TFrmEtudiant &f = Fenetre();
    TEleve &e = *f.Eleve();
    // The pupil's own school is preferred; the window's school serves when he has none.
    TEcole *ecole = e.Ecole ? e.Ecole : f.Ecole();
    auto *titulaire = static_cast<TProfesseur *>(cmbProfs->currentData().value<void *>());
    // Without a selected teacher currentData is empty, the pointer is null and -1 stands for no
    // titulaire.
    const int titulaireId = titulaire ? titulaire->Id : -1;
    const QString langue1 = EtudesCodeChoisi(cmbLM1, CodesLangues);
    const QString langue2 = EtudesCodeChoisi(cmbLM2, CodesLangues);
    const QString langue3 = EtudesCodeChoisi(cmbLM3, CodesLangues);
    const TInfoEleveAffiche &info = f.cdsInfoEleve;
    // Only what the user changed, conditioned on what the page shows;
    // without a known row, the row is written (made) as before.
    try {
        // A false result means there was no known row to update, and only then is the whole row
        // saved. The philosophical choice comes from the pupil's record and not from its list,
        // since this page does not change it. Either call may throw.
        if (!e.SetEtudeAffichee(langue1, langue2, langue3, edAncienneEcole->text(), titulaireId))
            ecole->SaveEtudeEleve(e.ELEVE_ID, info.CLASSE_CODE, info.GRILLE_CODE, info.INSCRIPTION_DATE,
                                  info.SOUS_CLASSE, e.GetEtude().CODE_RELIGION, langue1, info.IMPLANTATION,
                                  langue2, langue3, edAncienneEcole->text(), false, titulaireId);
    } catch (const Exception &erreur) {
        // The writers raise without a word: the user must know nothing was kept.
        ShowError(QStringLiteral("Les informations d'études n'ont pas été enregistrées.") +
                  QStringLiteral("\r\n") + erreur.Message());
        return;
    }
    edAncienneEcole->setModified(false);
    // Brings the pupil object in line with what was just stored, so it must follow the write. The
    // third language comes after the titulaire here, unlike in the calls above.
    e.SetLanguesTitulaire(langue1, langue2, titulaireId, langue3);
    // Selects again from the pupil object, so the box shows the titulaire he now has.
    SelectionneTitulaire();
}

void TPageEtudes::EcritInfosEtude()
{
    TFrmEtudiant &f = Fenetre();
    TEleve &e = *f.Eleve();
    try {
        // All check boxes and dates go in one write, whichever of them changed. The enrolment and
        // exit dates are the ones kept by Charge and pass through untouched. The callers must make
        // sure a pupil is shown.
        e.SetInfosEtude(f.AnneePassee(), cbDispense->isChecked(), m_dateInscription, m_dateSortie,
                        EtudesDateDe(dtEleveLibre), cbPasRecopierPhase->isChecked(),
                        cbDemandeRecouvrement->isChecked(), cbEleveLibre->isChecked());
    } catch (const Exception &erreur) {
        // The writer has told why; the page shows again what is stored, read
        // afresh when another workstation changed it.
        const auto *base = dynamic_cast<const EDatabaseError *>(&erreur);
        if (base && base->Kind() == DbErrorKind::RowChanged)
            e.SetEtude(tEtudeEleve());
        f.AfficheEleve();
        // Tells the caller to stop without a further message, since the user has been told and the
        // page redrawn. Each caller must catch it, or it would escape into Qt's event handling.
        throw EAbort();
    }
}

void TPageEtudes::cbEleveLibreClick()
{
    TFrmEtudiant &f = Fenetre();
    if (f.Chargement() || !f.EleveAffiche())
        return;
    const bool libre = cbEleveLibre->isChecked();
    dtEleveLibre->setEnabled(libre);
    dtEleveLibre->setVisible(libre);
    cbDemandeRecouvrement->setVisible(libre);
    // The request for recovery applies to a free pupil only, so it is cleared before the write.
    // setChecked emits no clicked, so this does not start a second write.
    if (!libre)
        cbDemandeRecouvrement->setChecked(false);
    try {
        EcritInfosEtude();
    } catch (const EAbort &) {
        // AfficheEleve has already put the stored state back; going on would mark the tree with a
        // state that was not saved.
        return;
    }
    // The write above may concern a past year, but the tree shows the main window's year and is
    // marked only when the two agree.
    if (!f.MemeAnneeQueMain())
        return;
    TEleve &e = *f.Eleve();
    // Having left takes precedence: a pupil who is both out and free gets kImageSorti. One who is
    // neither gets -1.
    f.MarqueNoeudEleve(e.FlgSortie ? kImageSorti : libre ? kImageDateLibre : -1);
}

void TPageEtudes::dtEleveLibreExit()
{
    TFrmEtudiant &f = Fenetre();
    if (f.Chargement() || !f.EleveAffiche() || !f.MemeAnneeQueMain())
        return;
    try {
        // Saves the date together with the check boxes as they stand. On failure there is nothing
        // left to do, as the page has been redrawn.
        EcritInfosEtude();
    } catch (const EAbort &) {
    }
}

void TPageEtudes::cbDispenseClick()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    // The box has already changed its tick when clicked arrives, so returning alone would leave a
    // wrong state on screen. Showing the pupil again restores the stored one.
    if (!f.PeutModifier()) {
        f.AfficheEleve();
        return;
    }
    if (f.Chargement())
        return;
    try {
        EcritInfosEtude();
    } catch (const EAbort &) {
    }
}

void TPageEtudes::SpeedButton1Click()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    TEleve &e = *f.Eleve();
    // Asked before the dialog opens, so the user does not enter a date that could not be saved.
    if (!CheckDroitModification(e.Ecole, &e, f.CodeUtilisateur()))
        return;
    TFrmSortieEleve sortie(this);
    // Without a class object the pupil's class code stands in for the class key.
    sortie.Initialise(f.Ecole(), true, e.Classe ? e.Classe->CleClasse : e.CLASSE_CODE, e.PRENOM,
                      e.GetNomMajuscule());
    if (ShowModal(sortie) != QDialog::Accepted)
        return;
    try {
        e.SetDateSortie(TDateTime::FromDate(sortie.dtpDateSortie->date()));
    } catch (const Exception &) {
        // The writer has shown why; the tree keeps the pupil as he was.
        return;
    }
    TFrmMain *main = TFrmMain::Instance();
    if (main && f.MemeAnneeQueMain()) {
        // The tree follows the main window's menu: with departed pupils shown the node stays and
        // is marked, otherwise it is removed. The selection is replayed only after that change.
        if (main->mnuEleveSortis->isChecked())
            f.MarqueNoeudEleve(kImageSorti);
        else
            f.RetireNoeudEleve();
        main->ReplaySelection();
    }
    // Runs whatever the year, so that the page shows the new exit date even when the tree was left
    // alone.
    f.AfficheEleve();
}

void TPageEtudes::AfficheCertificat(bool avecDate)
{
    // Exactly one pair is visible at a time: the picker with its erase button, or the empty box
    // with the button that opens the calendar.
    dtDateObtentionCertificat->setVisible(avecDate);
    btnEffacer->setVisible(avecDate);
    edCertificatVide->setVisible(!avecDate);
    btnCalendrier->setVisible(!avecDate);
}

void TPageEtudes::btnCalendrierClick()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    TEleve &e = *f.Eleve();
    if (!CheckDroitModification(e.Ecole, &e, f.CodeUtilisateur()))
        return;
    const TDateTime aujourdhui = Clock::Today();
    try {
        // Today is stored before the calendar opens, so closing it without a pick keeps today as
        // the certificate date. The first argument says whether the window's school year equals
        // GlobalParams.ANNEE.
        e.SetDateCertificat(f.Ecole()->AnneeScolaire == GlobalParams.ANNEE, aujourdhui);
    } catch (const Exception &) {
        return; // shown by the writer; the page stays as it was
    }
    AfficheCertificat(true);
    // Only the calendar's click is connected to a write, so setting the picker here does not save
    // a second time.
    dtDateObtentionCertificat->setDate(aujourdhui.ToDate());
    // Straight to the calendar, so that the real date is one click away.
    dtDateObtentionCertificat->setFocus();
    // Comes last: the picker has to be visible before it can take the focus and before its arrow
    // can be pressed.
    EtudesOuvreCalendrier(dtDateObtentionCertificat);
}

void TPageEtudes::btnEffacerClick()
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche())
        return;
    TEleve &e = *f.Eleve();
    if (!CheckDroitModification(e.Ecole, &e, f.CodeUtilisateur()))
        return;
    try {
        // A default TDateTime means no date; Charge recognises it with IsZero and shows the empty
        // box.
        e.SetDateCertificat(f.Ecole()->AnneeScolaire == GlobalParams.ANNEE, TDateTime());
    } catch (const Exception &) {
        return;
    }
    AfficheCertificat(false);
}

void TPageEtudes::dtDateObtentionCertificatCloseUp(const QDate &date)
{
    TFrmEtudiant &f = Fenetre();
    if (!f.EleveAffiche() || !date.isValid())
        return;
    TEleve &e = *f.Eleve();
    if (!CheckDroitModification(e.Ecole, &e, f.CodeUtilisateur()))
        return;
    try {
        // Each pick in the calendar is saved at once and replaces the date that btnCalendrierClick
        // stored when it opened the calendar.
        e.SetDateCertificat(f.Ecole()->AnneeScolaire == GlobalParams.ANNEE, TDateTime::FromDate(date));
    } catch (const Exception &) {
    }
}

void TPageEtudes::cmbAnneeDegreCefaChange()
{
    TFrmEtudiant &f = Fenetre();
    const int index = cmbAnneeDegreCefa->currentIndex();
    // With no choice the index is -1, and index + 1 would store year 0.
    if (!f.EleveAffiche() || f.Chargement() || index < 0)
        return;
    try {
        // The first entry has index 0 and stores 1, the second stores 2.
        f.Eleve()->SetCefaAnneeDegre(index + 1);
    } catch (const Exception &) {
    }
}
