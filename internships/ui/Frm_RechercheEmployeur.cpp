/*
 * Runs a wizard that finds employers by name, by locality then sector, or by sector then locality,
 * and lets the user tick some, edit their notes and print a summary. The choice on the first page
 * sets the route. The first list page narrows the employers into m_candidats, the second offers
 * only what those candidates have, and BuildResultTree applies the second filter. SauveNotes
 * writes a changed note whenever the focus, the selection or the page moves on. Tree items,
 * m_candidats, m_choisis and m_employeurNotes refer to employers obtained from m_employeurs, which
 * FormShow creates and which has to outlive them.
 */
#include "internships/ui/Frm_RechercheEmployeur.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "core/ui/ListRoutines.h"
#include "documents/DocumentLayout.h"
#include "platform/TQuery.h"
#include "platform/ui/WizardPages.h"
#include "reportcard/ui/Frm_Preview_Bul.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kReRouteNom = QStringLiteral("RouteNom");
const QString kReRouteGeo = QStringLiteral("RouteGeo");
const QString kReRouteSecteur = QStringLiteral("RouteSecteur");
const QString kReChoix = QStringLiteral("wpChoix");
const QString kReNom = QStringLiteral("wpNom");
const QString kReLocalites = QStringLiteral("wpLocalites");
const QString kReSecteurs = QStringLiteral("wpSecteurs");
const QString kReResultat = QStringLiteral("wpResultat");
const QString kReFin = QStringLiteral("wpFin");
// Both roles sit in column 0, one in the result tree for the employer, the other in the sector
// list for the sector.
constexpr int kReRoleEmployeur = Qt::UserRole;
constexpr int kReRoleSecteur = Qt::UserRole + 1;

template <typename T> T *ReNomme(T *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

QLineEdit *ReChamp(QFormLayout *f, const QString &libelle, const char *nom)
{
    auto *e = ReNomme(new QLineEdit, nom);
    e->setReadOnly(true);
    f->addRow(libelle, e);
    return e;
}

// The ticked rows' checked items, keyed by their text.
QSet<QString> ReCoches(const QTreeWidget *liste)
{
    QSet<QString> r;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        if (liste->topLevelItem(i)->checkState(0) == Qt::Checked)
            r << liste->topLevelItem(i)->text(0);
    return r;
}

// The list made to hold exactly `textes` in that order, the ticks of the
// entries still offered kept.
void ReMetAJour(QTreeWidget *liste, const QStringList &textes, const QList<const void *> &objets)
{
    // Read before the clear, which destroys the ticks. Texts are the key: with A and B ticked, a
    // new list of B and C leaves B ticked and C not, and A's tick is forgotten.
    const QSet<QString> coches = ReCoches(liste);
    liste->clear();
    for (qsizetype i = 0; i < textes.size(); ++i) {
        auto *item = new QTreeWidgetItem(liste, {textes[i]});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, coches.contains(textes[i]) ? Qt::Checked : Qt::Unchecked);
        // The locality list passes no objects, so its rows carry only text. The const is dropped
        // because the variant stores a plain void pointer; StoreSecteurs casts it back to a const
        // sector.
        if (i < objets.size())
            item->setData(0, kReRoleSecteur, QVariant::fromValue(const_cast<void *>(objets[i])));
    }
}

// Gives null for a null item and also for a group heading, whose role was never set. Callers use
// that to tell employers from headings.
TEmployeur *ReEmployeur(const QTreeWidgetItem *item)
{
    return item ? static_cast<TEmployeur *>(item->data(0, kReRoleEmployeur).value<void *>()) : nullptr;
}

// Makes an unticked node that borrows the employer: deleting the node does not delete the
// employer.
QTreeWidgetItem *ReNoeudEmployeur(QTreeWidgetItem *parent, TEmployeur *e)
{
    auto *n = new QTreeWidgetItem(parent, {e->NOM});
    n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
    n->setCheckState(0, Qt::Unchecked);
    n->setData(0, kReRoleEmployeur, QVariant::fromValue(static_cast<void *>(e)));
    return n;
}

// The marks in brackets have to match the variable names PrintRecap fills in, such as [LOCALITE]
// and "LOCALITE=". The four column widths add up to 180.
QByteArray ReModeleRecap()
{
    TLetterhead entete;
    entete.Nom = QStringLiteral("[ECOLE_NOM]");
    entete.Adresse = QStringLiteral("[ECOLE_ADRESSE1]");
    entete.Localite = QStringLiteral("[ECOLE_ADRESSE2]");
    entete.Telephone = QStringLiteral("[ECOLE_TEL]");
    entete.Logo = false;
    TDocumentLayout d(QStringLiteral("RecapitulatifEmployeurs"),
                      QStringLiteral("Recherche d'un lieu de stage"));
    d.List(entete, QString());
    d.Subtitle(QStringLiteral("Employeurs potentiels pour les secteurs d'activités: [SECTEURS]"));
    d.Table(QString(), QString(), QStringLiteral("Bulletins"),
            {{QStringLiteral("Localité"), QStringLiteral("[LOCALITE]"), 30},
             {QStringLiteral("Nom de l'entreprise"), QStringLiteral("[NOM]"), 50},
             {QStringLiteral("Adresse de l'entreprise"), QStringLiteral("[ADRESSE]"), 65},
             {QStringLiteral("Téléphone"), QStringLiteral("[TELEPHONE]"), 35}},
            8);
    return d.Json();
}

} // namespace

TFrmRechercheEmployeur::TFrmRechercheEmployeur(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRechercheEmployeur"));
    setWindowTitle(QStringLiteral("Recherche d'un lieu de stage"));
    resize(760, 560);
    auto *principal = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Assistant de recherche de stage"));
    titre->setStyleSheet(QStringLiteral("font-weight: bold"));
    principal->addWidget(titre);
    wmWizard = ReNomme(new TWizardPages(this), "wmWizard");
    principal->addWidget(wmWizard);

    // First page: the main criterion.
    TWizardPage *choix =
        wmWizard->AddPage(kReChoix, QStringLiteral("Sélection du critère de recherche principal"), QString());
    auto *lc = new QVBoxLayout(choix);
    lc->addWidget(new QLabel(QStringLiteral("Souhaitez-vous rechercher un employeur par :")));
    rbNom = ReNomme(new QRadioButton(QStringLiteral("son nom")), "rbNom");
    rbGeo = ReNomme(new QRadioButton(QStringLiteral("sa localisation géographique")), "rbGeo");
    rbSecteur = ReNomme(new QRadioButton(QStringLiteral("son secteur d'activité")), "rbSecteur");
    for (QRadioButton *rb : {rbNom, rbGeo, rbSecteur}) {
        lc->addWidget(rb);
        // Switching from one choice to another emits toggled twice, once for the button going off;
        // only the one going on sets the route.
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ChoixChange();
        });
    }
    lc->addStretch();
    // No criterion is ticked at the start, so Next stays off until ChoixChange turns it on.
    choix->NextEnabled = false;

    // Name page.
    TWizardPage *nom =
        wmWizard->AddPage(kReNom, QStringLiteral("Recherche basée sur le nom de l'entreprise"), QString());
    auto *ln = new QVBoxLayout(nom);
    ln->addWidget(
        new QLabel(QStringLiteral("Entrez le nom partiel ou complet de l'entreprise à rechercher:")));
    edtNom = ReNomme(new QLineEdit, "edtNom");
    ln->addWidget(edtNom);
    ln->addStretch();
    nom->NextEnabled = false;
    connect(edtNom, &QLineEdit::textChanged, this, [this, nom] {
        // Spaces alone do not count as a name, in line with BuildResultTree, which trims the text
        // before searching.
        nom->NextEnabled = !edtNom->text().trimmed().isEmpty();
        wmWizard->UpdateButtons();
    });

    // Builds the locality and sector pages alike: a list, two buttons to tick all or none, and a
    // Next button that needs at least one tick. The created widgets are handed back through the
    // reference parameters.
    auto pageListe = [this](const QString &nomPage, const QString &titrePage, const QStringList &colonnes,
                            QTreeWidget *&liste, QPushButton *&tous, QPushButton *&aucun,
                            const char *nomListe) {
        TWizardPage *p = wmWizard->AddPage(nomPage, titrePage, QString());
        auto *l = new QVBoxLayout(p);
        liste = ReNomme(new QTreeWidget, nomListe);
        liste->setHeaderLabels(colonnes);
        liste->setRootIsDecorated(false);
        l->addWidget(liste);
        auto *boutons = new QHBoxLayout;
        tous = new QPushButton(QStringLiteral("Tous sélectionner"));
        aucun = new QPushButton(QStringLiteral("Ne rien sélectionner"));
        boutons->addWidget(tous);
        boutons->addWidget(aucun);
        boutons->addStretch();
        l->addLayout(boutons);
        p->NextEnabled = false;
        // The handlers run long after this call has returned, so they copy the pointer instead of
        // capturing the reference parameter.
        QTreeWidget *cible = liste;
        auto verifie = [this, p, cible] {
            p->NextEnabled = ListViewHasChecked(cible);
            wmWizard->UpdateButtons();
        };
        connect(liste, &QTreeWidget::itemChanged, this, verifie);
        // Checks again itself after ticking, so the state of Next does not depend on the list
        // emitting itemChanged.
        connect(tous, &QPushButton::clicked, this, [cible, verifie] {
            SetListViewChecked(cible, true);
            verifie();
        });
        connect(aucun, &QPushButton::clicked, this, [cible, verifie] {
            SetListViewChecked(cible, false);
            verifie();
        });
        return p;
    };
    TWizardPage *localites = pageListe(kReLocalites, QStringLiteral("Sélection des lieux géographiques"),
                                       {QStringLiteral("Localité"), QStringLiteral("Code Postal")},
                                       lvLocalites, btnToutesLocalites, btnAucuneLocalite, "lvLocalites");
    TWizardPage *secteurs = pageListe(kReSecteurs, QStringLiteral("Sélection des secteurs d'activités"),
                                      {QStringLiteral("Secteur d'activité")}, lvSecteurs, btnTousSecteurs,
                                      btnAucunSecteur, "lvSecteurs");
    // Filled only when reached going forward. Coming back with Previous leaves the list and its
    // ticks as the user left them.
    localites->OnShow = [this](bool avant) {
        if (avant)
            FillLocalites();
    };
    // The ticks are stored on the way forward because the next page reads m_localites or
    // m_candidats. It never refuses the change of page; going back stores nothing.
    localites->OnCanHide = [this](bool avant) {
        if (avant)
            StoreLocalites();
        return true;
    };
    secteurs->OnShow = [this](bool avant) {
        if (avant)
            FillSecteurs();
    };
    secteurs->OnCanHide = [this](bool avant) {
        if (avant)
            StoreSecteurs();
        return true;
    };

    // Result page.
    TWizardPage *resultat =
        wmWizard->AddPage(kReResultat, QStringLiteral("Sélection des employeurs"), QString());
    auto *lr = new QHBoxLayout(resultat);
    auto *gauche = new QVBoxLayout;
    gauche->addWidget(new QLabel(QStringLiteral("Liste des employeurs:")));
    tvResultat = ReNomme(new QTreeWidget, "tvResultat");
    tvResultat->setHeaderHidden(true);
    gauche->addWidget(tvResultat);
    lr->addLayout(gauche, 3);
    auto *onglets = new QTabWidget;
    memoNotes = ReNomme(new QPlainTextEdit, "memoNotes");
    // A plain text edit has no signal for losing the focus, so eventFilter watches for it to save
    // the note.
    memoNotes->installEventFilter(this);
    LieAColonne(memoNotes, QStringLiteral("EMPLOYEURS"), QStringLiteral("NOTES"));
    onglets->addTab(memoNotes, QStringLiteral("Notes"));
    auto *infos = new QWidget;
    auto *fi = new QFormLayout(infos);
    edRue = ReChamp(fi, QStringLiteral("Rue:"), "edRue");
    edLocalite = ReChamp(fi, QStringLiteral("Localité:"), "edLocalite");
    edTelephone = ReChamp(fi, QStringLiteral("Téléphone:"), "edTelephone");
    edFax = ReChamp(fi, QStringLiteral("Fax:"), "edFax");
    edGsm = ReChamp(fi, QStringLiteral("Gsm:"), "edGsm");
    edResponsable = ReChamp(fi, QStringLiteral("Responsable:"), "edResponsable");
    edFonction = ReChamp(fi, QStringLiteral("Fonction:"), "edFonction");
    edTelResponsable = ReChamp(fi, QStringLiteral("Téléphone:"), "edTelResponsable");
    onglets->addTab(infos, QStringLiteral("Informations"));
    lr->addWidget(onglets, 2);
    resultat->OnShow = [this](bool avant) {
        if (avant)
            BuildResultTree();
    };
    // Saves in both directions, unlike the list pages, because a note belongs to the employer and
    // not to the search.
    resultat->OnCanHide = [this](bool) {
        SauveNotes();
        return true;
    };
    connect(tvResultat, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { MontreEmployeur(item); });
    // Text put in by MontreEmployeur also emits textChanged; m_remplit keeps it from passing for a
    // change by the user.
    connect(memoNotes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_remplit)
            m_notesModifiees = true;
    });

    // End page.
    TWizardPage *fin =
        wmWizard->AddPage(kReFin, QStringLiteral("Fin de l'assistant de recherche de Stage"), QString());
    auto *lf = new QVBoxLayout(fin);
    lf->addWidget(new QLabel(QStringLiteral("Vous avez sélectionné les lieux de stages suivants:")));
    memoRecap = ReNomme(new QPlainTextEdit, "memoRecap");
    memoRecap->setReadOnly(true);
    lf->addWidget(memoRecap);
    cbImprimer = ReNomme(new QCheckBox(QStringLiteral("Imprimer un document récapitulatif")), "cbImprimer");
    cbImprimer->setChecked(true);
    lf->addWidget(cbImprimer);
    fin->FinishVisible = true;
    // Rebuilt each time the page is shown, so going back and changing the ticks is reflected in
    // the summary.
    fin->OnShow = [this](bool) { BuildRecap(); };

    // The two longer routes use the same list pages in opposite order. The page that comes first
    // fills m_candidats, so the Fill and Store methods test the route to know their place.
    wmWizard->AddRoute(kReRouteNom, {kReChoix, kReNom, kReResultat, kReFin});
    wmWizard->AddRoute(kReRouteGeo, {kReChoix, kReLocalites, kReSecteurs, kReResultat, kReFin});
    wmWizard->AddRoute(kReRouteSecteur, {kReChoix, kReSecteurs, kReLocalites, kReResultat, kReFin});
    wmWizard->OnFinish = [this] { Terminer(); };
    // Cancelling drops the search but not the note being edited, which is still written.
    wmWizard->OnCancel = [this] {
        SauveNotes();
        reject();
    };
}

TFrmRechercheEmployeur::~TFrmRechercheEmployeur() = default;

// Has to run before the dialog is used, since the page handlers call m_employeurs without testing
// it. The name route is only a starting value until a criterion is chosen.
void TFrmRechercheEmployeur::FormShow()
{
    m_employeurs = std::make_unique<TEmployeurs>();
    wmWizard->SetRoute(kReRouteNom);
    wmWizard->ShowPage(kReChoix);
}

// Sets the route from the ticked button, the name route being what remains when neither of the
// other two is ticked, and then allows Next.
void TFrmRechercheEmployeur::ChoixChange()
{
    wmWizard->SetRoute(rbGeo->isChecked()       ? kReRouteGeo
                       : rbSecteur->isChecked() ? kReRouteSecteur
                                                : kReRouteNom);
    wmWizard->Page(kReChoix)->NextEnabled = true;
    wmWizard->UpdateButtons();
}

// On the locality route this is the first filter and every locality is offered. On the sector
// route only those of m_candidats, already narrowed by StoreSecteurs, are listed.
void TFrmRechercheEmployeur::FillLocalites()
{
    QStringList liste;
    if (wmWizard->Route() == kReRouteGeo)
        m_employeurs->GetLocalites(liste);
    else
        m_employeurs->GetLocalitesOf(&m_candidats, liste);
    m_remplit = true;
    ReMetAJour(lvLocalites, liste, {});
    m_remplit = false;
    // Worked out again after the fill: a list that ends up empty emits no itemChanged, so Next
    // could otherwise keep the state of the former list.
    wmWizard->Page(kReLocalites)->NextEnabled = ListViewHasChecked(lvLocalites);
    wmWizard->UpdateButtons();
}

// Keeps the ticked names in list order, which is also the order of the groups in the result tree.
// Only on the locality route do they give the candidates; on the sector route BuildResultTree
// applies them.
void TFrmRechercheEmployeur::StoreLocalites()
{
    m_localites.clear();
    for (int i = 0; i < lvLocalites->topLevelItemCount(); ++i)
        if (lvLocalites->topLevelItem(i)->checkState(0) == Qt::Checked)
            m_localites << lvLocalites->topLevelItem(i)->text(0);
    if (wmWizard->Route() == kReRouteGeo)
        m_employeurs->FilterByLocalites(m_localites, nullptr, m_candidats);
}

void TFrmRechercheEmployeur::FillSecteurs()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TListeSecteurs secteurs;
    // On the sector route this page comes first and there are no candidates to restrict the
    // sectors yet, so null is passed.
    m_employeurs->GetSecteursOf(wmWizard->Route() == kReRouteGeo ? &m_candidats : nullptr, secteurs);
    QStringList textes;
    QList<const void *> objets;
    for (const auto &[libelle, secteur] : secteurs) {
        textes << libelle;
        objets << secteur;
    }
    m_remplit = true;
    ReMetAJour(lvSecteurs, textes, objets);
    m_remplit = false;
    QApplication::restoreOverrideCursor();
    wmWizard->Page(kReSecteurs)->NextEnabled = ListViewHasChecked(lvSecteurs);
    wmWizard->UpdateButtons();
}

// The counterpart of StoreLocalites: keeps the ticked sectors as pointers taken from the rows, and
// fills m_candidats only when sectors are the first criterion.
void TFrmRechercheEmployeur::StoreSecteurs()
{
    m_secteurs.clear();
    for (int i = 0; i < lvSecteurs->topLevelItemCount(); ++i)
        if (lvSecteurs->topLevelItem(i)->checkState(0) == Qt::Checked)
            m_secteurs << static_cast<const TSecteurActivite *>(
                lvSecteurs->topLevelItem(i)->data(0, kReRoleSecteur).value<void *>());
    if (wmWizard->Route() == kReRouteSecteur) {
        // Emptied first, so that candidates from an earlier pass through the page do not mix with
        // the new ones.
        m_candidats.clear();
        m_employeurs->FilterBySecteurs(m_secteurs, nullptr, m_candidats);
    }
}

QString TFrmRechercheEmployeur::TexteSecteurs() const
{
    // m_secteurs may still hold ticks from an earlier route, which have nothing to do with a
    // search by name.
    if (wmWizard->Route() == kReRouteNom)
        return QString();
    QStringList r;
    for (const TSecteurActivite *s : m_secteurs)
        r << s->LIBELLE;
    return r.join(QLatin1Char('\n'));
}

void TFrmRechercheEmployeur::BuildResultTree()
{
    // Saved before the tree is cleared, while m_employeurNotes and the editor still belong
    // together; the pointer is then dropped so that the clear finds nothing to save.
    SauveNotes();
    m_employeurNotes = nullptr;
    tvResultat->clear();
    if (wmWizard->Route() == kReRouteNom) {
        TListeEmployeurs trouves;
        m_employeurs->SearchByNom(edtNom->text().trimmed(), trouves);
        // The heading repeats the text as typed and holds no employer, so it is passed over when
        // the ticks are collected.
        auto *racine =
            new QTreeWidgetItem(tvResultat, {QStringLiteral("RESULTAT POUR LE MOT CLE : ") + edtNom->text()});
        for (const auto &[nom, e] : trouves)
            ReNoeudEmployeur(racine, e);
        tvResultat->expandAll();
        return;
    }
    TListeEmployeurs resultat;
    // Applies the criterion that the first list page did not. With Namur ticked first, m_candidats
    // already holds Namur's employers and only the sectors remain to be checked; the other route
    // does the reverse.
    if (wmWizard->Route() == kReRouteGeo)
        m_employeurs->FilterBySecteurs(m_secteurs, &m_candidats, resultat);
    else
        m_employeurs->FilterByLocalites(m_localites, &m_candidats, resultat);
    // The result is sorted and a name already there left out: a namesake
    // in the same locality gives one node.
    tvResultat->setVisible(false);
    // One heading per ticked locality, with the employers whose LOCALITE is exactly that text. A
    // locality left without employers after the second filter loses its heading.
    for (const QString &localite : m_localites) {
        auto *racine = new QTreeWidgetItem(tvResultat, {localite});
        for (const auto &[nom, e] : resultat)
            if (e->LOCALITE == localite)
                ReNoeudEmployeur(racine, e);
        if (racine->childCount() == 0)
            delete racine;
    }
    tvResultat->expandAll();
    tvResultat->setVisible(true);
    if (QTreeWidgetItem *premier = tvResultat->topLevelItem(0)) {
        tvResultat->scrollToItem(premier);
        // Selecting the first employer fires currentItemChanged, which fills the details through
        // MontreEmployeur.
        if (premier->childCount() > 0)
            tvResultat->setCurrentItem(premier->child(0));
    }
}

void TFrmRechercheEmployeur::MontreEmployeur(QTreeWidgetItem *item)
{
    // The former employer's note has to be saved before m_employeurNotes changes, or its text
    // would be written to the newly selected one.
    SauveNotes();
    TEmployeur *e = ReEmployeur(item);
    m_employeurNotes = e;
    m_remplit = true;
    // A blank employer stands in when a heading or nothing is selected, so the same lines clear
    // the fields without a null test on each.
    const TEmployeur vide;
    const TEmployeur &x = e ? *e : vide;
    // Street and number are joined by a comma and put in lower case: "Rue Haute" and "5" show as
    // "rue haute,5". Only the display changes, not the employer.
    edRue->setText((x.RUE + QLatin1Char(',') + x.NUMERO).toLower());
    edLocalite->setText((x.CODE_POSTAL + QLatin1Char(' ') + x.LOCALITE).toLower());
    edTelephone->setText(x.TELEPHONE.toLower());
    edFax->setText(x.FAX.toLower());
    edGsm->setText(x.GSM.toLower());
    memoNotes->setPlainText(x.NOTES);
    // Without an employer there is nowhere to store a note, so typing is blocked.
    memoNotes->setReadOnly(!e);
    QString responsable, fonction, telephone;
    // Only the first contact in the list is shown; with none, the three fields are emptied.
    if (e && e->GetResponsables()->Count() > 0) {
        const TResponsableEmployeur *r = e->GetResponsables()->GetItem(0);
        responsable = r->NOM + QLatin1Char(' ') + r->PRENOM;
        fonction = r->FONCTION;
        telephone = r->TELEPHONE;
    }
    edResponsable->setText(responsable.toLower());
    edFonction->setText(fonction.toLower());
    edTelResponsable->setText(telephone.toLower());
    // Cleared after the text is loaded, so the note counts as unchanged until the user types.
    m_notesModifiees = false;
    m_remplit = false;
}

bool TFrmRechercheEmployeur::eventFilter(QObject *objet, QEvent *event)
{
    if (objet == memoNotes && event->type() == QEvent::FocusOut)
        SauveNotes();
    // The event is only observed and goes on to the base class, so the editor still handles its
    // loss of focus.
    return QDialog::eventFilter(objet, event);
}

// Writes the note to the employer it was typed for, which may no longer be the selected one.
// Without a change, an employer or a loaded list it does nothing, so callers can call it freely.
void TFrmRechercheEmployeur::SauveNotes()
{
    if (!m_notesModifiees || !m_employeurNotes || !m_employeurs)
        return;
    // Reset before the save because this method can be entered again: the warning below may take
    // the focus from the editor, and MontreEmployeur calls it too. Both then return at once.
    m_notesModifiees = false;
    TEmployeur *e = m_employeurNotes;
    const QString avant = e->NOTES;
    e->NOTES = memoNotes->toPlainText();
    m_employeurs->Modifie(e);
    try {
        m_employeurs->Save();
    } catch (const EDistributor &erreur) {
        // Another workstation changed the employer since it was read: its
        // note stays, and is the one shown from now on.
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT NOTES FROM EMPLOYEURS WHERE EMPLOYEUR_ID = :iEmployeur"));
        q.ParamByName(QStringLiteral("iEmployeur")).SetAsInteger(e->Id);
        q.Open();
        // If the employer's row no longer exists, the note held before the edit is put back
        // instead.
        e->NOTES = q.Eof() ? avant : q.Fields(0).AsString();
        // The refused change is given up, so the employer is no longer marked as modified when a
        // later save runs.
        e->State = osNoChange;
        ShowWarning(
            QStringLiteral("La note de « %1 » n'a pas été enregistrée : %2").arg(e->NOM, erreur.Message()));
        // The fields are refreshed only if this employer is still selected. When the save was
        // caused by moving to another one, the current item is already the new one and its display
        // is left alone.
        if (ReEmployeur(tvResultat->currentItem()) == e)
            MontreEmployeur(tvResultat->currentItem());
        return;
    } catch (...) {
        // On any other failure the object in memory goes back to its former note, so it does not
        // show a text that was not stored, and the exception goes on to the caller.
        e->NOTES = avant;
        throw;
    }
}

// Collects the ticked employers in tree order into m_choisis, which PrintRecap uses, and lists
// each as its name followed by, for example, "(5000 Namur)". The pending note is saved first.
void TFrmRechercheEmployeur::BuildRecap()
{
    SauveNotes();
    memoRecap->clear();
    m_choisis.clear();
    QStringList lignes;
    for (QTreeWidgetItemIterator it(tvResultat); *it; ++it) {
        TEmployeur *e = ReEmployeur(*it);
        // The iterator also visits the headings, for which ReEmployeur gives null.
        if (!e || (*it)->checkState(0) != Qt::Checked)
            continue;
        m_choisis << e;
        lignes << e->NOM + QStringLiteral(" (") + e->CODE_POSTAL + QLatin1Char(' ') + e->LOCALITE +
                      QLatin1Char(')');
    }
    memoRecap->setPlainText(lignes.join(QLatin1Char('\n')));
}

// Adds one record per chosen employer, all on the same template, and shows them as one composite.
// The school's details and the sectors are repeated in each record because each has its own
// variables.
void TFrmRechercheEmployeur::PrintRecap()
{
    TForm2 apercu(this);
    apercu.Pages().InitPages();
    const QByteArray modele = ReModeleRecap();
    const QString secteurs = TexteSecteurs();
    for (const TEmployeur *e : m_choisis) {
        // A new list for each employer: sharing one between the records would give them all the
        // last employer's values.
        auto v = std::make_shared<QStringList>();
        *v << QStringLiteral("ECOLE_NOM=") + GlobalParams.NOM_ECOLE
           << QStringLiteral("ECOLE_TEL=") + GlobalParams.TEL_ECOLE
           << QStringLiteral("ECOLE_ADRESSE1=") + GlobalParams.ADRS_ECOLE.toLower()
           << QStringLiteral("ECOLE_ADRESSE2=") + GlobalParams.CP_ECOLE + QLatin1Char(' ') +
                  GlobalParams.LOCA_ECOLE
           << QStringLiteral("NOM=") + e->NOM << QStringLiteral("LOCALITE=") + e->LOCALITE
           << QStringLiteral("ADRESSE=") + e->RUE.toLower() + QLatin1Char(',') + e->NUMERO +
                  QStringLiteral("   ") + e->CODE_POSTAL + QLatin1Char(' ') + e->LOCALITE
           << QStringLiteral("TELEPHONE=") + e->TELEPHONE << QStringLiteral("SECTEURS=") + secteurs;
        apercu.Pages().AddReport(QStringLiteral("Rapport1"), QStringLiteral("Recherche d'un lieu de stage"),
                                 v, false, modele);
    }
    // With no employer ticked there are no pages to compose, and the preview is shown without a
    // composite.
    if (!apercu.Pages().IsEmpty())
        apercu.AfficheComposite(apercu.Pages().Composite());
    apercu.Montre();
    // Released only after Montre has returned, since the preview displays these pages.
    apercu.Pages().LibererPages();
}

void TFrmRechercheEmployeur::Terminer()
{
    // Notes and printing come before accept, while the dialog is still open to be the parent of
    // the preview.
    SauveNotes();
    if (cbImprimer->isChecked())
        PrintRecap();
    accept();
}

void OuvreRechercheEmployeur(QWidget *parent)
{
    TFrmRechercheEmployeur form(parent);
    // Creates the employers and shows the first page before the modal loop starts, as the page
    // handlers rely on both.
    form.FormShow();
    ShowModal(form);
}
