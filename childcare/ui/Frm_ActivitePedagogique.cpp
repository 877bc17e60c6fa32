/*
 * Lets the user accept, refuse, send back or edit the year's outings, and print the documents that
 * go with them. One list serves two views, pending requests and history; m_historique says which,
 * and ChargeListe fills it. Selecting a row rebuilds the pupil tree and the summary. A decision
 * goes from the selected row's identifier to the activity, changes it, saves it through
 * EnregistreDecision and reloads the list. Rows keep identifiers because the year's collections
 * can be released between two actions, and m_chargement silences the selection handler while rows
 * are being moved. Printing starts from messages routed in customEvent.
 */
#include "childcare/ui/Frm_ActivitePedagogique.h"

#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "childcare/ResumeActivite.h"
#include "childcare/ui/Frm_AssistantActivite.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/MarkupRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/base/NumberRoutines.h"
#include "documents/Class_DocUsers.h"
#include "documents/MatriceFastRepport.h"
#include "documents/ui/TRapport.h"
#include "model/school/Class_User.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTagActivitePedagogique = 160;
// Identifier of the parents' notice among the document templates. The warning in
// ImprimeAvisParents spells the same number out in its text, so both must change together.
constexpr int kDocumentAvisParents = 118;
// The column constants are positions in the header labels set by the constructor; CompareLignes
// depends on the date one to choose its kind of comparison.
constexpr int kColonneNom = 0;
constexpr int kColonneDate = 2;
// The start moment of the row, for the date column's order.
constexpr int kRoleDate = Qt::UserRole + 2;

const QString kPasDeSelection = QStringLiteral("Veuillez sélectionner une activité dans la liste de gauche.");

QString FapTexteClasses(int n)
{
    if (n == 0)
        return QStringLiteral("aucune classe");
    if (n == 1)
        return QStringLiteral("1 classe");
    return QString::number(n) + QStringLiteral(" classes");
}

// Accepts a null pupil and a pupil without a class, and gives an empty label for both.
QString FapLibelleClasse(const TEleve *e)
{
    return e && e->Classe ? e->Classe->GetLibelle() : QString();
}

QString FapJourLong(TDateTime d)
{
    // The locale is fixed to French, so the printed weekday and month do not depend on the
    // machine's settings.
    return QLocale(QLocale::French).toString(d.ToDate(), QStringLiteral("dddd d MMMM yyyy"));
}

bool FapPlusieursJours(const TActivite &a)
{
    // A return date left at zero means a one-day outing. Only days are compared: leaving at 08:00
    // and returning at 17:00 the same day is still one day.
    return !a.DATE_RETOUR.IsZero() && a.DATE_RETOUR.ToDate() > a.DATE_DEPART.ToDate();
}

// The request document: one record with the outing's fields.
const char *const kModeleCalendrier = R"({
 "name": "Calendrier",
 "title": "Demande d'organisation d'activité scolaire",
 "pages": [{
  "paper": "A4", "orientation": "portrait", "margins": 36,
  "bands": [
   {"type": "pageHeader", "name": "EntetePage", "height": 64, "views": [
    {"type": "memo", "name": "Ecole", "x": 0, "y": 0, "width": 684, "height": 16, "text": "[NomEcole]", "font": {"family": "DejaVu Sans", "size": 10, "bold": true}},
    {"type": "memo", "name": "AdresseEcole", "x": 0, "y": 16, "width": 684, "height": 14, "text": "[AdresseEcole] - [CPEcole] [LocaliteEcole] - [TelephoneEcole]", "font": {"family": "DejaVu Sans", "size": 8}},
    {"type": "memo", "name": "Titre", "x": 0, "y": 36, "width": 684, "height": 22, "text": "Demande d'organisation d'activité scolaire", "align": "center", "font": {"family": "DejaVu Sans", "size": 14, "bold": true}}]},
   {"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 470, "views": [
    {"type": "memo", "name": "Nom", "x": 0, "y": 0, "width": 684, "height": 18, "text": "Activité : [NomActivite]", "font": {"family": "DejaVu Sans", "size": 11, "bold": true}},
    {"type": "memo", "name": "Date", "x": 0, "y": 22, "width": 684, "height": 14, "text": "Date : [DateActivite]"},
    {"type": "memo", "name": "Organisateur", "x": 0, "y": 40, "width": 684, "height": 14, "text": "Organisateur : [Organisateur]"},
    {"type": "memo", "name": "Classes", "x": 0, "y": 58, "width": 684, "height": 28, "text": "Classes participantes : [CLASSEPARTIC]"},
    {"type": "memo", "name": "Eleves", "x": 0, "y": 90, "width": 684, "height": 14, "text": "Nombre d'élèves : [TotalEleve]"},
    {"type": "memo", "name": "Depart", "x": 0, "y": 108, "width": 684, "height": 14, "text": "Départ : [DepartLieu] [DepartMoment]"},
    {"type": "memo", "name": "Retour", "x": 0, "y": 126, "width": 684, "height": 14, "text": "Retour : [RetourLieu] [RetourMoment]"},
    {"type": "memo", "name": "Transport", "x": 0, "y": 144, "width": 684, "height": 14, "text": "Transport : [Transport]"},
    {"type": "memo", "name": "Adresse", "x": 0, "y": 162, "width": 684, "height": 42, "text": "Lieu : [AdresseActivite]"},
    {"type": "memo", "name": "Contact", "x": 0, "y": 208, "width": 684, "height": 14, "text": "Téléphone : [TelActivite] - Mail : [MailActivite]"},
    {"type": "memo", "name": "Encadrement", "x": 0, "y": 226, "width": 684, "height": 28, "text": "Encadrement ([TotalEncadrant]) : [Encadrants]"},
    {"type": "memo", "name": "Cours", "x": 0, "y": 258, "width": 684, "height": 28, "text": "Cours concernés : [Cours]"},
    {"type": "memo", "name": "Cout", "x": 0, "y": 290, "width": 684, "height": 14, "text": "Coût par élève : [CoutActivite]"},
    {"type": "memo", "name": "Interet", "x": 0, "y": 308, "width": 684, "height": 84, "text": "Intérêt pédagogique : [InteretPedagogique]"},
    {"type": "memo", "name": "Modalite", "x": 0, "y": 396, "width": 684, "height": 70, "text": "Modalités : [Modalite]"}]}]}]
})";

// The attendance list: a band per class, a line per pupil.
const char *const kModeleTableau = R"({
 "name": "Tableau",
 "title": "Liste de présences à l'activité",
 "pages": [{
  "paper": "A4", "orientation": "portrait", "margins": 36,
  "bands": [
   {"type": "pageHeader", "name": "EntetePage", "height": 70, "views": [
    {"type": "memo", "name": "Ecole", "x": 0, "y": 0, "width": 684, "height": 16, "text": "[NomEcole] - [AnneeScolaire]", "font": {"family": "DejaVu Sans", "size": 10, "bold": true}},
    {"type": "memo", "name": "Titre", "x": 0, "y": 18, "width": 684, "height": 20, "text": "[NomRapport]", "align": "center", "font": {"family": "DejaVu Sans", "size": 13, "bold": true}},
    {"type": "memo", "name": "SousTitre", "x": 0, "y": 38, "width": 684, "height": 14, "text": "[NomRapportSSTitre] - départ à [HeureDepart] - [Organisateur]", "align": "center"},
    {"type": "memo", "name": "Date", "x": 0, "y": 54, "width": 684, "height": 12, "text": "Imprimé le [Date]", "align": "right", "font": {"family": "DejaVu Sans", "size": 7}}]},
   {"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 22, "views": [
    {"type": "memo", "name": "Classe", "x": 0, "y": 4, "width": 684, "height": 16, "text": "[Classe]", "font": {"family": "DejaVu Sans", "size": 10, "bold": true}}]},
   {"type": "detailData", "name": "DetailData1", "dataset": "DetailDataSet", "height": 16, "views": [
    {"type": "memo", "name": "Nom", "x": 0, "y": 0, "width": 250, "height": 14, "text": "[NomEleve]"},
    {"type": "memo", "name": "Prenom", "x": 250, "y": 0, "width": 200, "height": 14, "text": "[PrenomEleve]"},
    {"type": "memo", "name": "Present", "x": 460, "y": 0, "width": 224, "height": 14, "text": "Présent : ☐"}]}]}]
})";

// Texts typed in Qt boxes break lines with "\n" alone, pasted ones with "\r\n".
QString FapSansSauts(QString texte, const QString &separateur)
{
    // The pair must be replaced before the lone "\r". Done the other way round, "a\r\nb" would
    // hold two breaks and give the separator twice; in this order it gives "a - b" for the
    // separator " - ".
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texte.replace(QLatin1Char('\n'), separateur);
}

QString FapAttribut(const char *nom, const QString &valeur)
{
    // Only the value is quoted, by QuoteXmlAttribute. The name goes in as it is and must already
    // be a valid XML name.
    return QLatin1String(nom) + QLatin1Char('=') + QuoteXmlAttribute(valeur);
}

// The pupil's and responsable `responsable`'s attributes of a notice record.
void FapAttributsEleve(TEleve *e, int responsable, QStringList &l)
{
    // Appends to the list without clearing it, so the caller can add the school's and the outing's
    // attributes to the same record.
    l << FapAttribut("NomEleve", e->GetNomMajuscule()) << FapAttribut("PrenomEleve", e->PRENOM)
      << FapAttribut("Nom", e->NOM) << FapAttribut("Prenom", e->PRENOM)
      << FapAttribut("Classe", FapLibelleClasse(e)) << FapAttribut("EleveID", QString::number(e->ELEVE_ID));
    const tAdresseEleve a = e->GetAdresse();
    // Number and box are added only when filled in: "Grand-Rue", "12" and "3" give "Grand-Rue 12
    // bte 3", and without a box "Grand-Rue 12".
    auto adresse = [](const QString &rue, const QString &numero, const QString &boite) {
        QString t = rue;
        if (!numero.isEmpty())
            t += QLatin1Char(' ') + numero;
        if (!boite.isEmpty())
            t += QStringLiteral(" bte ") + boite;
        return t;
    };
    // Value 2 picks the second responsable's fields; other values take the main addressee. Both
    // branches write the same attribute names, so the document template does not need to know
    // which parent a copy is for.
    if (responsable == 2)
        l << FapAttribut("NomResponsable", a.RESPONSABLE2_NOM)
          << FapAttribut("PrenomResponsable", a.RESPONSABLE2_PRENOM)
          << FapAttribut("Adresse", adresse(a.RESPONSABLE2_ADRESSE, a.RESPONSABLE2_NUMERO, a.RESPONSABLE2_NUM_BOITE))
          << FapAttribut("CodePostal", a.RESPONSABLE2_CODE_POSTAL) << FapAttribut("Localite", a.RESPONSABLE2_LOCALITE)
          << FapAttribut("Pays", a.RESPONSABLE2_LIBELLE_PAYS)
          << FapAttribut("MailResponsable", a.RESPONSABLE2_MAIL.trimmed());
    else
        l << FapAttribut("NomResponsable", a.NomDestinataire) << FapAttribut("PrenomResponsable", a.PrenomDestinataire)
          << FapAttribut("Adresse", adresse(a.ADRESSE, a.NUMERO, a.NUM_BOITE))
          << FapAttribut("CodePostal", a.CODE_POSTAL) << FapAttribut("Localite", a.LOCALITE)
          << FapAttribut("Pays", a.LIBELLE_PAYS) << FapAttribut("MailResponsable", a.MAIL.trimmed());
}

} // namespace

// Working data of one ChargeListe call. The caches use class pointers as keys and must not outlive
// the call, since those pointers are only good while the year's data stays loaded.
struct TFrmActivitePedagogique::TRemplissage
{
    // The participation lines by activity identifier, grouped once for the whole fill instead of
    // being searched for each row.
    QHash<int, QList<TActiviteEleve *>> lignes;
    std::unique_ptr<TAllUsers> users;               // read on the first organiser by code
    QHash<const TClasse *, QString> libelles;       // a class's label, made once
    QHash<QString, QString> organisateurs;          // a name by organiser id and code
    QList<QTreeWidgetItem *> nouvelles;             // inserted at once, sorted
    // Rows not yet handed to the tree are deleted here. Whoever gives them away or deletes them
    // must clear the list, or they would be freed twice.
    ~TRemplissage() { qDeleteAll(nouvelles); }
};

// Builds the window and its connections without reading data; the first load comes with showEvent.
// The two button panels occupy the same place in the layout, one per view, and MetsAJourBoutons
// shows one at a time.
TFrmActivitePedagogique::TFrmActivitePedagogique(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmActivitePedagogique"));
    setWindowTitle(QStringLiteral("Activités Pédagogiques"));
    auto bouton = [this](const char *nom, const QString &texte) {
        auto *b = new QPushButton(texte, this);
        b->setObjectName(QLatin1String(nom));
        return b;
    };
    btnEnAttente = bouton("btnEnAttente", QStringLiteral("En attente de validation"));
    btnToutes = bouton("btnToutes", QStringLiteral("Toutes les activités"));
    for (QPushButton *b : {btnEnAttente, btnToutes})
        b->setCheckable(true);
    auto *vues = new QButtonGroup(this);
    // Checking one view button unchecks the other, so code that switches the view has to check
    // only the new one.
    vues->setExclusive(true);
    vues->addButton(btnEnAttente);
    vues->addButton(btnToutes);
    btnEnAttente->setChecked(true);
    btnActualiser = bouton("btnActualiser", QStringLiteral("Actualiser la liste"));
    btnAccepter = bouton("btnAccepter", QStringLiteral("Accepter l'activité"));
    btnRefuser = bouton("btnRefuser", QStringLiteral("Refuser l'activité"));
    btnModifier = bouton("btnModifier", QStringLiteral("Modifier une activité"));
    btnRevision = bouton("btnRevision", QStringLiteral(" Demander une révision"));
    btnModifierHistorique = bouton("btnModifierHistorique", QStringLiteral("Modifier une activité"));
    btnAfficherEleves = bouton("btnAfficherEleves", QStringLiteral("Afficher les élèves"));
    btnAfficherEleves->setCheckable(true);
    chkPassees = new QCheckBox(QStringLiteral("Montrer les activités passées"), this);
    chkPassees->setObjectName(QStringLiteral("chkPassees"));

    pnlEnAttente = new QWidget(this);
    auto *attente = new QHBoxLayout(pnlEnAttente);
    attente->setContentsMargins(0, 0, 0, 0);
    attente->addWidget(btnAccepter);
    attente->addWidget(btnRefuser);
    attente->addWidget(btnModifier);
    attente->addStretch(1);
    pnlHistorique = new QWidget(this);
    auto *histo = new QHBoxLayout(pnlHistorique);
    histo->setContentsMargins(0, 0, 0, 0);
    histo->addWidget(btnRevision);
    histo->addWidget(btnModifierHistorique);
    histo->addWidget(chkPassees);
    histo->addStretch(1);
    pnlHistorique->hide();

    lvActivites = new QTreeWidget(this);
    lvActivites->setObjectName(QStringLiteral("lvActivites"));
    lvActivites->setHeaderLabels({QStringLiteral("Nom de l'activitée"), QStringLiteral("Organisateur"),
                                  QStringLiteral("Date de l'activité"), QStringLiteral("Tot. classes")});
    lvActivites->setRootIsDecorated(false);
    lvActivites->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree's own sorting would compare the date column as text. Trie and TrieLignes do the
    // work instead, and the arrow in the header is set by hand.
    lvActivites->setSortingEnabled(false);
    lvActivites->header()->setSortIndicatorShown(true);
    lvActivites->header()->setSortIndicator(kColonneDate, Qt::AscendingOrder);
    // Mouse events arrive at the viewports, so the filters are placed there and not on the header
    // or the tree.
    lvActivites->header()->viewport()->installEventFilter(this);
    lvActivites->viewport()->installEventFilter(this);
    tvEleves = new QTreeWidget(this);
    tvEleves->setObjectName(QStringLiteral("tvEleves"));
    tvEleves->setHeaderLabels(
        {QStringLiteral("Classe / Elève"), QStringLiteral("Tot. activité"), QStringLiteral("Tot. hors activité")});
    tvEleves->hide();
    reResume = new QTextEdit(this);
    reResume->setObjectName(QStringLiteral("reResume"));
    reResume->setReadOnly(true);

    auto *droite = new QWidget(this);
    auto *dl = new QVBoxLayout(droite);
    dl->setContentsMargins(20, 20, 20, 20);
    dl->addWidget(btnAfficherEleves, 0, Qt::AlignRight);
    dl->addWidget(reResume, 1);
    dl->addWidget(tvEleves, 1);
    auto *split = new QSplitter(this);
    split->addWidget(lvActivites);
    split->addWidget(droite);
    split->setStretchFactor(1, 1);
    split->setSizes({480, 720});

    auto *haut = new QHBoxLayout;
    haut->addWidget(btnEnAttente);
    haut->addWidget(btnToutes);
    haut->addWidget(btnActualiser);
    haut->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Validation des activitées parascolaires"), this);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    titre->setFont(f);
    layout->addWidget(titre);
    layout->addLayout(haut);
    layout->addWidget(pnlEnAttente);
    layout->addWidget(pnlHistorique);
    layout->addWidget(split, 1);

    // The view buttons are connected to clicked, which setChecked does not emit. The code can
    // therefore check a button without starting another load.
    connect(btnEnAttente, &QPushButton::clicked, this, &TFrmActivitePedagogique::AfficheEnAttente);
    connect(btnToutes, &QPushButton::clicked, this, &TFrmActivitePedagogique::AfficheHistorique);
    connect(btnActualiser, &QPushButton::clicked, this, &TFrmActivitePedagogique::Actualiser);
    connect(btnAccepter, &QPushButton::clicked, this, &TFrmActivitePedagogique::Accepter);
    connect(btnRefuser, &QPushButton::clicked, this, &TFrmActivitePedagogique::Refuser);
    connect(btnRevision, &QPushButton::clicked, this, &TFrmActivitePedagogique::DemanderRevision);
    connect(btnModifier, &QPushButton::clicked, this, &TFrmActivitePedagogique::Modifier);
    // Both views have their own edit button, but they share one handler, which works on the
    // selected row.
    connect(btnModifierHistorique, &QPushButton::clicked, this, &TFrmActivitePedagogique::Modifier);
    connect(chkPassees, &QCheckBox::toggled, this, [this] { ChargeListe(); });
    connect(btnAfficherEleves, &QPushButton::toggled, this, &TFrmActivitePedagogique::BasculeEleves);
    connect(lvActivites, &QTreeWidget::itemSelectionChanged, this, &TFrmActivitePedagogique::RemplitDetails);
    RegisterMessageReceiver(this);
}

TFrmActivitePedagogique::~TFrmActivitePedagogique() = default;

void TFrmActivitePedagogique::SetEcole(TEcole *ecole)
{
    // Rows and details belong to the former year, so they go with it. Nothing is loaded here: the
    // caller follows with FormShow or a show event.
    m_ecole = ecole;
    lvActivites->clear();
    VideDetails();
}

void TFrmActivitePedagogique::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFrmActivitePedagogique::FormShow()
{
    // Each time the window is shown it returns to the pending view, whichever view was open
    // before.
    AfficheEnAttente();
}

void TFrmActivitePedagogique::AfficheEnAttente()
{
    // The flag must be set before ChargeListe, which reads it to choose the rows. The button is
    // checked as well because this method is also called without a click, from FormShow.
    m_historique = false;
    btnEnAttente->setChecked(true);
    VideDetails();
    ChargeListe();
}

void TFrmActivitePedagogique::AfficheHistorique()
{
    m_historique = true;
    btnToutes->setChecked(true);
    VideDetails();
    ChargeListe();
}

void TFrmActivitePedagogique::Actualiser()
{
    // Other users' changes: the year's collections are read again.
    if (m_ecole)
        m_ecole->ReleaseActivites();
    // After the release, activity pointers obtained earlier must not be used. The list survives
    // this since its rows hold only identifiers, and ChargeListe asks for the collections again.
    VideDetails();
    ChargeListe();
}

// Called by ChargeListe once the rows are gathered, not before, because an empty history can still
// switch the view back to pending during the load.
void TFrmActivitePedagogique::MetsAJourBoutons()
{
    pnlEnAttente->setVisible(!m_historique);
    pnlHistorique->setVisible(m_historique);
    btnAccepter->setEnabled(!m_historique);
    btnRefuser->setEnabled(!m_historique);
    btnActualiser->setEnabled(!m_historique);
}

QString TFrmActivitePedagogique::NomOrganisateur(const TActivite &a, std::unique_ptr<TAllUsers> &users) const
{
    if (!m_ecole)
        return {};
    // A teacher is tried first. If the identifier is not set or no longer found, the user code
    // gets its turn, and only then is the user list built, to be reused by the caller's next rows.
    if (a.ORGANISATEUR_ID > 0)
        if (const TProfesseur *p = m_ecole->GetProfesseurs()->FindById(a.ORGANISATEUR_ID))
            return p->GetFullName();
    if (a.ORGANISATEUR_CODE.isEmpty())
        return {};
    if (!users)
        users = std::make_unique<TAllUsers>();
    const TQuioUser *u = users->FindByCode(a.ORGANISATEUR_CODE);
    return u ? u->GetFullName() : QString();
}

// Makes one row and adds it to the pending rows of the fill; it does not touch the tree. The year
// must be set, since m_ecole is used without a test.
void TFrmActivitePedagogique::AjouteLigne(TRemplissage &r, TActivite *a, int image, bool gris)
{
    // Thousands of participants share a few dozen classes: labels are made
    // per class, not per pupil, and counted once each.
    QList<const TClasse *> vues;
    QStringList classes;
    // An activity without lines gives an empty list here, which ends in the text "aucune classe".
    for (const TActiviteEleve *p : r.lignes.value(a->Id)) {
        // Pupils who stay at study do not make their class a participant.
        if (p->FLG_ETUDE)
            continue;
        const TEleve *e = m_ecole->GetEleveById(p->ELEVE_ID);
        if (!e || vues.contains(e->Classe))
            continue;
        // The class is remembered by pointer, so the other pupils of that class are dismissed
        // before any label work.
        vues << e->Classe;
        auto libelle = r.libelles.constFind(e->Classe);
        if (libelle == r.libelles.cend())
            libelle = r.libelles.insert(e->Classe, FapLibelleClasse(e));
        // Two class objects with one label count once: participants from classes labelled 1A, 1A
        // and 2B give "2 classes".
        if (!classes.contains(*libelle))
            classes << *libelle;
    }
    // A few organisers for hundreds of outings: each name found once.
    const QString cle = QString::number(a->ORGANISATEUR_ID) + QLatin1Char('|') + a->ORGANISATEUR_CODE;
    auto organisateur = r.organisateurs.constFind(cle);
    if (organisateur == r.organisateurs.cend())
        organisateur = r.organisateurs.insert(cle, NomOrganisateur(*a, r.users));
    auto *item = new QTreeWidgetItem(QStringList{a->NOM_ACTIVITE, *organisateur, FormatDateShort(a->DATE_DEPART),
                                                 FapTexteClasses(int(classes.size()))});
    item->setData(0, RoleActivite, a->Id);
    // The column displays a formatted date, but CompareLignes sorts on this number, which also
    // holds the time, so two outings of one day keep their order.
    item->setData(kColonneDate, kRoleDate, a->GetDebut().Value());
    // A negative value means no icon, as in the pending view.
    if (image >= 0) {
        item->setData(0, RoleImage, image);
        // The order is fixed by ChargeHistorique: 0 accepted, 1 refused, 2 undecided, 3 accepted
        // and over, 4 refused and over. The last two repeat the icons of the first two; the grey
        // text marks them as past.
        if (m_images.isEmpty()) {
            // The style builds its icons anew on each call: once per window.
            for (QStyle::StandardPixmap p : {QStyle::SP_DialogApplyButton, QStyle::SP_DialogCancelButton,
                                             QStyle::SP_MessageBoxQuestion, QStyle::SP_DialogApplyButton,
                                             QStyle::SP_DialogCancelButton})
                m_images << style()->standardIcon(p);
        }
        item->setIcon(0, m_images[image]);
    }
    if (gris)
        for (int c = 0; c < item->columnCount(); ++c)
            item->setForeground(c, Qt::gray);
    // Until ChargeListe inserts it, the row belongs to the working data, which frees it if the
    // fill fails.
    r.nouvelles << item;
}

// Adds the requested outings and returns whether the year has one at all, including past ones
// hidden by the check box. The caller can thus tell an empty history from one that is merely
// filtered.
bool TFrmActivitePedagogique::ChargeHistorique(TRemplissage &r)
{
    TAllActivite *activites = m_ecole->GetAllActivite();
    const QDate aujourdhui = Clock::Today().ToDate();
    bool une = false;
    for (int i = 0; i < activites->Count(); ++i) {
        TActivite *a = activites->GetItem(i);
        // An activity without a request date is not part of the history and does not count towards
        // the result.
        if (a->DATE_DEMANDE.Value() <= 0)
            continue;
        une = true;
        // Over means that today is later than both the departure day and the last day. An outing
        // from the 3rd to the 5th is still current on the 5th and over on the 6th.
        const bool finie = aujourdhui > a->DATE_DEPART.ToDate() && aujourdhui > a->GetDateFin().ToDate();
        if (finie && !chkPassees->isChecked())
            continue;
        // A refusal overrides an acceptance. Once the outing is over, 0 becomes 3 and 1 becomes 4,
        // while an undecided one keeps 2 and is only greyed.
        int image = a->IsAcceptee() ? 0 : 2;
        if (a->FLG_REFUS)
            image = 1;
        if (finie)
            image = a->FLG_REFUS ? 4 : (a->IsAcceptee() ? 3 : image);
        AjouteLigne(r, a, image, finie);
    }
    return une;
}

// Fills the list for the current view: gather the rows, settle the view, sort, insert in one go,
// then size the columns. The caller clears the details first if they must go, because the emptying
// below does not do it.
void TFrmActivitePedagogique::ChargeListe()
{
    // Emptying the tree can change the selection; the flag makes RemplitDetails ignore that.
    m_chargement = true;
    lvActivites->clear();
    m_chargement = false;
    TRemplissage r;
    if (m_ecole) {
        try {
            r.lignes = m_ecole->GetAllActiviteEleve()->GroupeParActivite();
            // Without a single request in the year, the window falls back to the pending view.
            if (m_historique && !ChargeHistorique(r)) {
                ShowInfo(QStringLiteral("Aucune activité dans l'historique !"));
                m_historique = false;
                btnEnAttente->setChecked(true);
            }
            // Deliberately a second test and not an else: after the fallback above, the pending
            // rows are loaded in the same call.
            if (!m_historique) {
                TAllActivite *activites = m_ecole->GetAllActivite();
                for (int i = 0; i < activites->Count(); ++i)
                    if (activites->GetItem(i)->IsEnTraitement())
                        AjouteLigne(r, activites->GetItem(i), -1, false);
            }
        } catch (const Exception &e) {
            // A partial list would look complete, so the rows made before the error are dropped.
            // The list is cleared straight after, or the destructor of the working data would
            // delete them again.
            qDeleteAll(r.nouvelles);
            r.nouvelles.clear();
            ShowError(e.Message());
        }
    }
    MetsAJourBoutons();
    // Each load returns to the date column but keeps the direction last chosen.
    m_colonneTri = kColonneDate;
    // One insertion of the sorted rows: the view follows each one otherwise.
    TrieLignes(r.nouvelles);
    m_chargement = true;
    // From here the tree owns the rows, which is why the working list is emptied just after.
    lvActivites->addTopLevelItems(r.nouvelles);
    m_chargement = false;
    r.nouvelles.clear();
    AjusteColonnes();
    // Done after the flag is down, so that selecting the first row fills the details. The pending
    // view starts with no selection, so a decision there needs a deliberate choice.
    if (m_historique && lvActivites->topLevelItemCount() > 0)
        lvActivites->setCurrentItem(lvActivites->topLevelItem(0));
}

void TFrmActivitePedagogique::AjusteColonnes()
{
    // The widths from the texts' advances: the view's own measure lays out
    // every cell and costs more than the whole fill of a long history.
    const QFontMetrics fm(lvActivites->font());
    // Room added around each text. With a focus margin of 3 this is 14, so a text 100 wide needs
    // 114; in the name column of the history, an icon of 16 adds 20 more and makes it 134.
    const int marge = 2 * lvActivites->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvActivites) + 8;
    const int image = lvActivites->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, lvActivites) + 4;
    QHeaderView *entete = lvActivites->header();
    for (int c = 0; c < lvActivites->columnCount(); ++c) {
        // The header's own width is the minimum, so a title is not cut when the texts below are
        // short.
        int largeur = entete->sectionSizeHint(c);
        QSet<QString> vus;
        for (int i = 0; i < lvActivites->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *l = lvActivites->topLevelItem(i);
            const QString t = l->text(c);
            // Equal texts have equal widths. Dates, organisers and class counts repeat a lot in a
            // long list, so each is measured once per column.
            if (vus.contains(t))
                continue;
            vus.insert(t);
            largeur = std::max(largeur, fm.horizontalAdvance(t) + marge + (c == 0 && m_historique ? image : 0));
        }
        lvActivites->setColumnWidth(c, largeur);
    }
}

int TFrmActivitePedagogique::CompareLignes(const QTreeWidgetItem *a, const QTreeWidgetItem *b) const
{
    // The date column compares the stored start moments and the others their visible texts. The
    // direction is passed to the comparison itself, so callers must not reverse the result again.
    if (m_colonneTri == kColonneDate)
        return CompareFloatOrder(m_ascendant, a->data(kColonneDate, kRoleDate).toDouble(),
                                 b->data(kColonneDate, kRoleDate).toDouble());
    return CompareTextOrder(m_ascendant, a->text(m_colonneTri), b->text(m_colonneTri));
}

void TFrmActivitePedagogique::TrieLignes(QList<QTreeWidgetItem *> &lignes)
{
    // The stable sort keeps the former order among equal rows, in both directions. Testing for
    // strictly less than 0 is required: treating equal rows as smaller would break the ordering
    // that std::stable_sort needs.
    std::stable_sort(lignes.begin(), lignes.end(),
                     [this](const QTreeWidgetItem *a, const QTreeWidgetItem *b) { return CompareLignes(a, b) < 0; });
    // The tree does not sort by itself, so the arrow has to be brought in line with the column and
    // direction here.
    lvActivites->header()->setSortIndicator(m_colonneTri, m_ascendant ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFrmActivitePedagogique::Trie()
{
    // Taking the rows out must not clear the shown request.
    m_chargement = true;
    // Taking rows out moves the current item along, so it is noted beforehand.
    QTreeWidgetItem *courant = lvActivites->currentItem();
    QList<QTreeWidgetItem *> lignes;
    lignes.reserve(lvActivites->topLevelItemCount());
    // Rows taken out no longer belong to the tree and are not deleted; they are the same objects,
    // with their identifiers and icons, when they go back in.
    while (lvActivites->topLevelItemCount() > 0)
        lignes << lvActivites->takeTopLevelItem(0);
    TrieLignes(lignes);
    lvActivites->addTopLevelItems(lignes);
    // Selected again while the flag is still up: the details already show this activity and need
    // not be rebuilt.
    if (courant)
        lvActivites->setCurrentItem(courant);
    m_chargement = false;
}

// Handles clicks on the header in place of Qt: the press picks the column, the release turns the
// direction round and sorts.
bool TFrmActivitePedagogique::eventFilter(QObject *watched, QEvent *event)
{
    const bool entete = watched == lvActivites->header()->viewport();
    // Other watched objects are left to the base class.
    if (!entete && watched != lvActivites->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        if (entete) {
            // The position is relative to the visible part of the header. Adding the header's
            // offset gives the position in the full width, which matters once the list is scrolled
            // sideways.
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            // Qt's header may be taller than 18 pixels: all of it is the header row.
            m_colonneTri = TreeGridHeaderColumnAt(lvActivites, p.x() + lvActivites->header()->offset(),
                                                  std::min(p.y(), 17));
            // Consumed, so the header does not start an action of its own on the same press.
            return true;
        }
        m_colonneTri = kColonneNom;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Turned round before the sort: with the list in ascending order, a click on a header
        // gives descending order, and the next click gives ascending order again.
        m_ascendant = !m_ascendant;
        if (entete) {
            Trie();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int TFrmActivitePedagogique::ActiviteSelectionnee() const
{
    const QList<QTreeWidgetItem *> s = lvActivites->selectedItems();
    // The selection mode allows one row, so the first is the only one. Without a selection the
    // result is 0, which Activite treats as no activity.
    return s.isEmpty() ? 0 : s.first()->data(0, RoleActivite).toInt();
}

// Selecting the row also fills the details through the selection signal. If the activity is not in
// the list, the selection stays as it was and the result is false.
bool TFrmActivitePedagogique::SelectionneActivite(int activiteId)
{
    for (int i = 0; i < lvActivites->topLevelItemCount(); ++i)
        if (lvActivites->topLevelItem(i)->data(0, RoleActivite).toInt() == activiteId) {
            lvActivites->setCurrentItem(lvActivites->topLevelItem(i));
            return true;
        }
    return false;
}

TActivite *TFrmActivitePedagogique::Activite(int activiteId) const
{
    // Null for no year, no identifier or an activity not found. The pointer is good until the
    // activities are released, so code that runs an event loop must keep the identifier and call
    // this again.
    return m_ecole && activiteId > 0 ? m_ecole->GetAllActivite()->FindById(activiteId) : nullptr;
}

// The entry point of the actions on the selected row. A read error is shown here and gives null,
// so callers test only the pointer; the parameter decides whether a missing selection is announced
// too.
TActivite *TFrmActivitePedagogique::ActiviteCourante(bool message)
{
    TActivite *a = nullptr;
    try {
        a = Activite(ActiviteSelectionnee());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return nullptr;
    }
    if (!a && message)
        ShowInfo(kPasDeSelection);
    return a;
}

void TFrmActivitePedagogique::VideDetails()
{
    // The stored summary is cleared with the two views, so it does not describe an activity that
    // is no longer shown.
    tvEleves->clear();
    reResume->clear();
    m_resume.clear();
}

void TFrmActivitePedagogique::BasculeEleves(bool eleves)
{
    // The tree and the summary share the same place, and one of them is visible at a time. Both
    // are filled on selection, so switching needs no reading.
    tvEleves->setVisible(eleves);
    reResume->setVisible(!eleves);
    reResume->setFrameShape(eleves ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TFrmActivitePedagogique::RemplitDetails()
{
    if (m_chargement)
        return;
    // Clearing comes first: with no selection, or after an error, the former activity's details do
    // not remain beside another row.
    VideDetails();
    TActivite *a = nullptr;
    try {
        a = Activite(ActiviteSelectionnee());
        if (!a)
            return;
        RemplitArbre(a);
        RemplitResume(a);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Builds one node per class label with its pupils below, and counts participants and pupils at
// study in separate columns. Works on the whole collection, filtered by activity.
void TFrmActivitePedagogique::RemplitArbre(TActivite *a)
{
    TAllActiviteEleve *lignes = m_ecole->GetAllActiviteEleve();
    QHash<QString, QTreeWidgetItem *> classes;
    for (int i = 0; i < lignes->Count(); ++i) {
        const TActiviteEleve *l = lignes->GetItem(i);
        if (l->ACTIVITE_ID != a->Id)
            continue;
        TEleve *e = m_ecole->GetEleveById(l->ELEVE_ID);
        if (!e)
            continue;
        const QString libelle = FapLibelleClasse(e);
        // A reference into the hash: for a new label it is null, and assigning the node below
        // stores it at once. Nothing may be inserted into the hash while it is in use.
        QTreeWidgetItem *&classe = classes[libelle];
        if (!classe) {
            classe = new QTreeWidgetItem(tvEleves, QStringList{libelle, QStringLiteral("0"), QStringLiteral("0")});
            classe->setExpanded(true);
        }
        auto *eleve = new QTreeWidgetItem(classe, QStringList{e->GetNomPrenom()});
        // In this tree the role holds a pupil identifier, not an activity's as in the list.
        eleve->setData(0, RoleActivite, e->ELEVE_ID);
        const int colonne = l->FLG_ETUDE ? 2 : 1;
        if (l->FLG_ETUDE)
            eleve->setForeground(0, Qt::red);
        // The visible text is the counter itself. Both columns start at "0", so the conversion
        // works from the first pupil on: "3" is read as 3 and written back as "4".
        classe->setText(colonne, QString::number(classe->text(colonne).toInt() + 1));
    }
    // Sorted at the end, which orders the classes and the pupils inside each.
    tvEleves->sortItems(0, Qt::AscendingOrder);
}

void TFrmActivitePedagogique::RemplitResume(TActivite *a)
{
    // The summary is first built as data and kept in m_resume, then drawn into the document.
    // Repainting is held back until the text is complete and scrolled to the top.
    m_resume = ResumeValidationActivite(*m_ecole, *a, *m_ecole->GetAllActiviteEleve());
    reResume->setUpdatesEnabled(false);
    RendResume(m_resume, *reResume->document());
    reResume->verticalScrollBar()->setValue(0);
    reResume->setUpdatesEnabled(true);
}

// Saves an activity already changed in memory. True means that it was saved; false means that the
// error has been shown and the collections released, after which the pointer must not be used
// again.
bool TFrmActivitePedagogique::EnregistreDecision(TActivite *a)
{
    try {
        TAllActivite *activites = m_ecole->GetAllActivite();
        activites->Add(a);
        activites->Save();
        return true;
    } catch (const Exception &e) {
        // The refused change stays out of the cache: read again on the next use.
        m_ecole->ReleaseActivites();
        ShowError(e.Message());
        return false;
    }
}

void TFrmActivitePedagogique::Accepter()
{
    TActivite *a = ActiviteCourante(true);
    if (!a)
        return;
    a->Accepte(Clock::Today());
    EnregistreDecision(a);
    // Done whether or not the save succeeded: the list has to show the stored state in both cases.
    // The activity pointer is not used after the save.
    VideDetails();
    ChargeListe();
}

void TFrmActivitePedagogique::Refuser()
{
    TActivite *a = ActiviteCourante(true);
    if (!a)
        return;
    a->Refuse();
    EnregistreDecision(a);
    VideDetails();
    ChargeListe();
}

void TFrmActivitePedagogique::DemanderRevision()
{
    TActivite *a = ActiviteCourante(true);
    if (!a)
        return;
    // Asked before the activity is touched, so answering no leaves nothing to undo.
    if (!AskConfirmation(QStringLiteral("Confirmez-vous le changement de statut de cette activité ?\n"
                                        "Vous devrez à nouveau valider celle-ci par la suite.")))
        return;
    a->DemandeRevision();
    EnregistreDecision(a);
    VideDetails();
    ChargeListe();
}

void TFrmActivitePedagogique::Modifier()
{
    // No hint here: without a selected activity the button simply does nothing.
    TActivite *a = ActiviteCourante(false);
    if (!a)
        return;
    try {
        // The organiser passed to the assistant is a pointer into this list, so the list must live
        // until the dialog has closed.
        const TAllUsers users;
        TQuioUser *utilisateur = a->ORGANISATEUR_CODE.isEmpty() ? nullptr : users.FindByCode(a->ORGANISATEUR_CODE);
        TFrmAssistantActivite assistant(window());
        // The organiser goes in either as a user or as a teacher's identifier. When a code is set,
        // the identifier is passed as 0, so the two are not given together.
        assistant.Initialise(m_ecole, a, a->ORGANISATEUR_CODE.isEmpty() ? a->ORGANISATEUR_ID : 0, false,
                             utilisateur, true);
        ShowModal(assistant);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // The list is reloaded however the dialog ended, without asking it whether something was
    // changed.
    VideDetails();
    ChargeListe();
}

// Replaces the content of the list with the sorted class labels of the participants, each once,
// and returns their number. Without a year, the list comes back empty and the result is 0.
int TFrmActivitePedagogique::GetClassesParticipantes(TEcole *ecole, int activiteId, QStringList &liste)
{
    liste.clear();
    if (!ecole)
        return 0;
    QList<TActiviteEleve *> participants;
    ecole->GetAllActiviteEleve()->GetParticipants(activiteId, participants);
    for (const TActiviteEleve *p : participants) {
        const TEleve *e = ecole->GetEleveById(p->ELEVE_ID);
        if (!e)
            continue;
        const QString libelle = FapLibelleClasse(e);
        if (!liste.contains(libelle))
            liste << libelle;
    }
    liste.sort();
    return int(liste.size());
}

// Fills the request form. The outing's fields go on a single node, so the data band prints once;
// the school's go on the report itself, for the page header. The variable names must match the
// bracketed fields of the template.
std::unique_ptr<TRapport2> TFrmActivitePedagogique::RapportDemande(TActivite *a) const
{
    if (!a || !m_ecole)
        return nullptr;
    auto r = std::make_unique<TRapport2>(QStringLiteral("Demande d'organisation d'activité"),
                                         QByteArray(kModeleCalendrier));
    TRapportNode *n = r->AddNode(nullptr, QStringLiteral("Activite"));
    QStringList classes;
    GetClassesParticipantes(m_ecole, a->Id, classes);
    // Decides the form of the date and of both times, so that they agree with each other on the
    // page.
    const bool plusieurs = FapPlusieursJours(*a);
    n->SetVariable(QStringLiteral("NomActivite"), a->NOM_ACTIVITE);
    n->SetVariable(QStringLiteral("InteretPedagogique"), a->RAISON);
    n->SetVariable(QStringLiteral("CLASSEPARTIC"), classes.join(QStringLiteral(", ")));
    n->SetVariable(QStringLiteral("DateActivite"),
                   plusieurs ? QStringLiteral("Du ") + FapJourLong(a->DATE_DEPART) + QStringLiteral(" au ") +
                                   FapJourLong(a->GetDateFin())
                             : FormatDateFull(a->DATE_DEPART));
    QString organisateur;
    if (a->ORGANISATEUR_ID > 0)
        if (const TProfesseur *p = m_ecole->GetProfesseurs()->FindById(a->ORGANISATEUR_ID)) {
            organisateur = p->GetDisplayName();
            // Without a title the display name already ends with the first name.
            if (!organisateur.endsWith(p->PRENOM))
                organisateur += QLatin1Char(' ') + p->PRENOM;
        }
    // A user found by code replaces the teacher's name. If the code is unknown, the name found
    // above stays.
    if (!a->ORGANISATEUR_CODE.isEmpty()) {
        const TAllUsers users;
        if (const TQuioUser *u = users.FindByCode(a->ORGANISATEUR_CODE))
            organisateur = u->GetFullName();
    }
    n->SetVariable(QStringLiteral("Organisateur"), organisateur);
    n->SetVariable(QStringLiteral("DepartLieu"), a->LIEU_DEPART);
    // A one-day outing gives "à" and the time, since the date is already on its own line. Over
    // several days, "le" and the long date come before it, or the two times could not be told
    // apart.
    auto moment = [plusieurs](TDateTime jour, TDateTime heure) {
        const QString a = QStringLiteral("à ") + FormatTimeShort(heure);
        return plusieurs ? QStringLiteral("le ") + FapJourLong(jour) + QLatin1Char(' ') + a : a;
    };
    n->SetVariable(QStringLiteral("DepartMoment"), moment(a->DATE_DEPART, a->HEURE_DEPART));
    n->SetVariable(QStringLiteral("RetourLieu"), a->LIEU_RETOUR);
    n->SetVariable(QStringLiteral("RetourMoment"), moment(a->GetDateFin(), a->HEURE_RETOUR));
    n->SetVariable(QStringLiteral("Transport"), LibelleTransport(a->TYPE_TRANSPORT));
    n->SetVariable(QStringLiteral("Cours"), a->GetMatieres());
    const int encadrants = a->GetNombreEncadrants();
    // French keeps the singular for zero: 0 and 1 give "encadrant", 2 gives "encadrants".
    n->SetVariable(QStringLiteral("TotalEncadrant"), QString::number(encadrants) + QLatin1Char(' ') +
                                                         (encadrants < 2 ? QStringLiteral("encadrant")
                                                                         : QStringLiteral("encadrants")));
    n->SetVariable(QStringLiteral("Encadrants"), a->GetEncadrants());
    QList<TActiviteEleve *> participants;
    const int nb = m_ecole->GetAllActiviteEleve()->GetParticipants(a->Id, participants);
    n->SetVariable(QStringLiteral("TotalEleve"), QString::number(nb) + QStringLiteral(" élèves"));
    QString adresse = a->ADRESSE + QLatin1Char(' ') + a->NUMERO + QLatin1Char(' ') + a->BOITE + QLatin1Char('\n') +
                      a->CODE_POSTAL + QLatin1Char(' ') + a->LOCALITE;
    // The country is added only when it is filled in and is not Belgique.
    if (a->PAYS != QStringLiteral("Belgique") && !a->PAYS.isEmpty())
        adresse += QStringLiteral(" - ") + a->PAYS;
    n->SetVariable(QStringLiteral("AdresseActivite"), adresse);
    n->SetVariable(QStringLiteral("TelActivite"), a->TELEPHONE);
    n->SetVariable(QStringLiteral("MailActivite"), a->MAIL);
    n->SetVariable(QStringLiteral("CoutActivite"), FormatAmount2Dec(a->GetCoutFinal()));
    n->SetVariable(QStringLiteral("Modalite"), a->REMARQUE);
    r->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    r->SetVariable(QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE);
    r->SetVariable(QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE);
    r->SetVariable(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
    r->SetVariable(QStringLiteral("TelephoneEcole"), GlobalParams.TEL_ECOLE);
    return r;
}

// One node per class with its pupils as children, which feed the master and the detail band of the
// template.
std::unique_ptr<TRapport2> TFrmActivitePedagogique::RapportListePresences(TActivite *a) const
{
    if (!a || !m_ecole)
        return nullptr;
    auto r = std::make_unique<TRapport2>(a->NOM_ACTIVITE, QByteArray(kModeleTableau));
    QList<TActiviteEleve *> participants;
    m_ecole->GetAllActiviteEleve()->GetParticipants(a->Id, participants);
    QList<TEleve *> eleves;
    m_ecole->GetElevesActivite(participants, eleves);
    TRapportNode *classe = nullptr;
    QString libelle;
    for (TEleve *e : eleves) {
        const QString c = FapLibelleClasse(e);
        // A new class starts whenever the label differs from the previous pupil's, so the pupils
        // must come grouped by class: 1A, 1A, 2B gives two headings, but 1A, 2B, 1A would give
        // three. The null test covers a first pupil without a class, whose empty label equals the
        // starting value.
        if (!classe || c != libelle) {
            libelle = c;
            classe = r->AddNode(nullptr, c);
            classe->SetVariable(QStringLiteral("Classe"), c);
        }
        TRapportNode *n = r->AddNode(classe, e->GetNomPrenom());
        n->SetVariable(QStringLiteral("NomEleve"), e->GetNomMajuscule());
        n->SetVariable(QStringLiteral("PrenomEleve"), e->PRENOM);
    }
    QString organisateur;
    m_ecole->GetNomResponsableActivite(a, organisateur);
    r->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    r->SetVariable(QStringLiteral("AnneeScolaire"), m_ecole->GetLibelleAnneeScolaire());
    r->SetVariable(QStringLiteral("NomRapportSSTitre"), FormatDateFull(a->DATE_DEPART));
    r->SetVariable(QStringLiteral("Organisateur"), organisateur);
    r->SetVariable(QStringLiteral("Date"), FormatDateLongHourMin(Clock::Now()));
    r->SetVariable(QStringLiteral("HeureDepart"), FormatTimeShort(a->HEURE_DEPART));
    return r;
}

// Returns the notices as lines of XML, one Eleve element per letter, with its attributes on lines
// of their own. Without an activity or a year, the result is an empty Root element.
QStringList TFrmActivitePedagogique::DonneesAvisParents(TActivite *a, const TDocUser &modele) const
{
    QStringList lignes{QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), QStringLiteral("<Root>")};
    if (a && m_ecole) {
        QString organisateur;
        m_ecole->GetNomResponsableActivite(a, organisateur);
        QList<TActiviteEleve *> participants;
        m_ecole->GetAllActiviteEleve()->GetParticipants(a->Id, participants);
        for (const TActiviteEleve *p : participants) {
            TEleve *e = m_ecole->GetEleveById(p->ELEVE_ID);
            // Pupils marked with FlgSortie get no notice, although they are still among the
            // participants.
            if (!e || e->FlgSortie)
                continue;
            // A second letter is made when the second responsable is to receive mail too: 20
            // pupils, 3 of them with the flag, give 23 records.
            const int copies = e->GetAdresse().FLG_RESPONSABLE2_COURRIER == 1 ? 2 : 1;
            for (int responsable = 1; responsable <= copies; ++responsable) {
                // The tag stays open until the "/>" below, so what is added in between may only be
                // attributes.
                lignes << QStringLiteral("<Eleve");
                QStringList attributs;
                FapAttributsEleve(e, responsable, attributs);
                // Adds the school's attributes to the same record, since each letter is merged
                // from its own element.
                m_ecole->AjouteVariablesEcole(attributs);
                attributs << FapAttribut("DateActivite", FormatDateFull(a->DATE_DEPART))
                          << FapAttribut("HeureActivite", a->HEURE_DEPART.ToTime().toString(QStringLiteral("hh:mm")))
                          << FapAttribut("LieuActivite", a->NOM_ACTIVITE)
                          << FapAttribut("ObjetActivite", FapSansSauts(a->RAISON, QStringLiteral(" - ")))
                          << FapAttribut("LieuDepart", a->LIEU_DEPART) << FapAttribut("LieuRetour", a->LIEU_RETOUR)
                          << FapAttribut("CoutActivite", FormatAmount(a->GetCoutFinal()))
                          << FapAttribut("RemarqueActivite", FapSansSauts(a->REMARQUE, QStringLiteral(" ")))
                          << FapAttribut("OrganisateurActivite", organisateur)
                          << FapAttribut("EncadrantsActivite", a->GetEncadrants())
                          << FapAttribut("TypeActivite", a->GetTypeActivite()) << FapAttribut("NumRTF", QStringLiteral("0"))
                          << FapAttribut("MailObjet", modele.Libelle + QStringLiteral(" - ") + e->GetNomPrenom())
                          << FapAttribut("Cordonnee", modele.Adresse ? QStringLiteral("1") : QStringLiteral("0"));
                lignes << attributs;
                lignes << QStringLiteral("/>");
            }
        }
    }
    lignes << QStringLiteral("</Root>");
    return lignes;
}

// A null report means that there was no activity or no year, and nothing is printed. Errors are
// shown here and go no further, since the call comes from a message.
void TFrmActivitePedagogique::ImprimeDemande(TActivite *activite)
{
    try {
        if (std::unique_ptr<TRapport2> r = RapportDemande(activite))
            r->ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmActivitePedagogique::ImprimeListePresences(TActivite *activite)
{
    try {
        if (std::unique_ptr<TRapport2> r = RapportListePresences(activite))
            r->ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmActivitePedagogique::ImprimeAvisParents(TActivite *activite)
{
    if (!activite || !m_ecole)
        return;
    // Kept because printing may release the activities; the pointer passed in is not used after
    // the merge.
    const int id = activite->Id;
    try {
        const TDocUser *modele = m_ecole->GetDocUsers()->FindById(kDocumentAvisParents);
        // The template is an ordinary document record that may be missing, so the user is told
        // instead of getting nothing.
        if (!modele) {
            ShowWarning(QStringLiteral("Le modèle de document n°118 (avis d'activité scolaire aux parents) "
                                       "est introuvable : aucun avis n'a été imprimé."));
            return;
        }
        const QStringList donnees = DonneesAvisParents(activite, *modele);
        bool imprime = false;
        {
            // The inner block ends the bridge's life before the question is asked and the activity
            // is saved.
            TdmMatriceFastRepport pont;
            imprime = pont.ExecuteRepport(modele->Libelle, donnees, {{modele->Libelle, modele->GetContent()}},
                                          kModeleDocumentUtilisateur, kRepportImpression);
        }
        if (!imprime)
            return;
        // Asked only after a successful print. Answering no leaves the activity unmarked, although
        // the letters have been printed.
        if (!AskConfirmation(QStringLiteral("Les documents ont été imprimés. Les marquer comme envoyés aux parents ?")))
            return;
        // The bridge ran the event loop: the activity is found again by its id.
        TActivite *a = Activite(id);
        if (!a)
            return;
        // Records today's date and the current user, then saves by the same path as the decisions.
        a->MarqueAvisEnvoye(Clock::Today(), CurrentUser.NomUtilisateur);
        EnregistreDecision(a);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmActivitePedagogique::OffreImpression()
{
    OffreImpressionsActivite(this, ActiviteSelectionnee());
}

// The number is the position in the list of reports that OffreImpressionsActivite offers: 0 the
// request, 1 the parents' notice, 2 the attendance list. The two must stay in the same order;
// other numbers do nothing.
void TFrmActivitePedagogique::Imprime(int rapport)
{
    TActivite *a = ActiviteCourante(false);
    if (!a)
        return;
    switch (rapport) {
    case 0:
        ImprimeDemande(a);
        break;
    case 1:
        ImprimeAvisParents(a);
        break;
    case 2:
        ImprimeListePresences(a);
        break;
    default:
        break;
    }
}

void TFrmActivitePedagogique::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        auto *main = qobject_cast<TFrmMain *>(window());
        SetEcole(main ? main->Ecole() : nullptr);
        // A hidden window is only emptied and loads when it is next shown.
        if (isVisible())
            FormShow();
        return;
    }
    if (event->type() == static_cast<QEvent::Type>(MSG_FENETRE_6060)) {
        if (isVisible()) {
            // Read before the reload, which empties the list and loses the selection. If the
            // activity is no longer listed, the reload's own selection stands. A hidden window
            // skips all this, since showing it loads the list anyway.
            const int id = ActiviteSelectionnee();
            ChargeListe();
            SelectionneActivite(id);
        }
        return;
    }
    // The message also reaches hidden windows, and only the one on screen may answer it.
    if (!isVisible() && event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION))
        return;
    if (RouteImpression(
            event, [this] { OffreImpression(); },
            [this](const TPrintChoiceMessage &choix) { Imprime(choix.ReportIndex); }))
        return;
    QWidget::customEvent(event);
}

// Registers the button that opens this window, shown while PRJ_ACTIVI is on; the setting is read
// each time the visibility function is called.
void InstallActivitePedagogiqueCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Activité")));
    c.ObjectName = QStringLiteral("btnValidationActivites");
    c.Caption = QStringLiteral("Validation des activités");
    c.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_ACTIVI; };
    c.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmActivitePedagogique(parent); },
                            kTagActivitePedagogique);
        auto *form = qobject_cast<TFrmActivitePedagogique *>(main.DockedForm());
        if (!form)
            return;
        // Set before show(), whose event loads the list for this year. When the form is already
        // visible, no such event comes and FormShow is called directly.
        form->SetEcole(main.Ecole());
        if (form->isVisible())
            form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}

void OffreImpressionsActivite(QWidget *sender, int activiteId)
{
    // Without an activity there is nothing to print, so no offer is sent out.
    if (activiteId <= 0) {
        ShowInfo(QStringLiteral("Veuillez sélectionner une activité."));
        return;
    }
    TPrintOfferMessage offre;
    offre.Reports = {QStringLiteral("Demande d'organisation d'activité scolaire"),
                     QStringLiteral("Avis d’activité scolaire à destination des parents"),
                     QStringLiteral("Liste de présences à l'activité")};
    // The sender tells the receivers which window the offer comes from. As it is a parameter,
    // other windows that show an activity can make the same offer.
    offre.Sender = sender;
    SendToAllWindows(offre);
}
