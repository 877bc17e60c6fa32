/*
 * Builds the window that brings grades from the web platform into the school's data by hand: fetch
 * the points file, open it, confirm. The fetch, the dialog's starting folder and the confirmation
 * share one engine, made on first use. The import works from the chosen path, the school given by
 * Init and the shared database connection, and returns a comparison that Affiche lays out. Each
 * step is started by its own button and turns an Exception into a message box. The last function
 * registers the debug menu commands that dock this window and the recovery one.
 */
#include "platformsync/ui/Frm_WebSynchroCote.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "platformsync/SynchroCotes.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/ui/Frm_LumevalRecuperation.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The window built last. The destructor clears it only if it still points to that window: with A
// then B built, destroying A leaves B in place.
TFrmWebSynchroCote *g_webSynchroCote = nullptr;

// A code outside the four known ones gets the plain file icon, so a row has an icon request for
// any value.
QIcon WebCoteIcone(int icone)
{
    QStyle *s = QApplication::style();
    switch (icone) {
    case IconeComparaison::Egal:
        return s->standardIcon(QStyle::SP_DialogApplyButton);
    case IconeComparaison::Inconnu:
        return s->standardIcon(QStyle::SP_MessageBoxQuestion);
    case IconeComparaison::Difference:
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case IconeComparaison::Evaluation:
        return s->standardIcon(QStyle::SP_MessageBoxWarning);
    default:
        return s->standardIcon(QStyle::SP_FileIcon);
    }
}

} // namespace

TFrmWebSynchroCote::TFrmWebSynchroCote(QWidget *parent) : QWidget(parent)
{
    g_webSynchroCote = this;
    setWindowTitle(QStringLiteral("Synchronisation Plateforme Web"));
    auto *principal = new QVBoxLayout(this);
    auto *boutons = new QHBoxLayout;
    Button6 = new QPushButton(QStringLiteral("Get Fichier"), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button3 = new QPushButton(QStringLiteral("Ouverture Fichier"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button9 = new QPushButton(QStringLiteral("Confirm OK"), this);
    Button9->setObjectName(QStringLiteral("Button9"));
    boutons->addWidget(Button6);
    boutons->addWidget(Button3);
    boutons->addWidget(Button9);
    boutons->addStretch();
    principal->addLayout(boutons);
    // Neither in a layout nor visible: it gathers the messages of each fetch, and an import does
    // not clear it as it does the other panes.
    MemoProgression = new QPlainTextEdit(this);
    MemoProgression->setReadOnly(true);
    MemoProgression->hide();

    auto *separation = new QSplitter(Qt::Vertical, this);
    ListView1 = new QTreeWidget(separation);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("Classe"), QStringLiteral("Eleves"), QStringLiteral("Professeur"),
                                QStringLiteral("Matieres"), QStringLiteral("Cote"), QStringLiteral("Comp."),
                                QStringLiteral("Remarques")});
    auto *volets = new QWidget(separation);
    auto *bas = new QHBoxLayout(volets);
    bas->setContentsMargins(0, 0, 0, 0);
    MemoDifferences = new QPlainTextEdit(volets);
    MemoEcrites = new QPlainTextEdit(volets);
    MemoStatistiques = new QTextEdit(volets);
    // The casts give the braced list a single element type; QPlainTextEdit and QTextEdit are
    // different classes and the loop would not compile without them.
    for (QWidget *w : {static_cast<QWidget *>(MemoDifferences), static_cast<QWidget *>(MemoEcrites),
                       static_cast<QWidget *>(MemoStatistiques)})
        bas->addWidget(w);
    MemoDifferences->setReadOnly(true);
    MemoEcrites->setReadOnly(true);
    MemoStatistiques->setReadOnly(true);
    separation->setStretchFactor(0, 3);
    separation->setStretchFactor(1, 1);
    principal->addWidget(separation);

    ChoixFichier = [this](const QString &dossier) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Fichier de points"), dossier,
                                            QStringLiteral("*.xml"));
    };
    // Consulted only when Moteur() first builds the engine, so a replacement must be in place
    // before the first button is used.
    CreeMoteur = [this] { return CreeMoteurFenetre(this); };
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
}

TFrmWebSynchroCote::~TFrmWebSynchroCote()
{
    if (g_webSynchroCote == this)
        g_webSynchroCote = nullptr;
}

// Comes before any button is used: Moteur() passes the school to the engine only when creating it,
// and ImportePoints stops without one.
void TFrmWebSynchroCote::Init(TEcole *ecole)
{
    m_ecole = ecole;
}

TFrmSynchronisationAutomatique &TFrmWebSynchroCote::Moteur()
{
    // One engine for the window's life: its work folder keeps the file
    // fetched until it is opened.
    if (!m_moteur) {
        m_moteur = CreeMoteur();
        if (m_ecole)
            m_moteur->InitParam(m_ecole, 1);
    }
    return *m_moteur;
}

void TFrmWebSynchroCote::Button6Click()
{
    if (!AskConfirmation(QStringLiteral("Confirmez la synchro ?")))
        return;
    // Failure arrives in two ways: as lines in the returned list, where empty means success, or as
    // an exception. Moteur() is called inside the try so that an error while making the engine is
    // shown too. The file is only fetched here; Button3Click imports it.
    try {
        const QStringList echecs = FetchPointsFile(Moteur(), [this](const QString &texte) {
            MemoProgression->appendPlainText(texte);
        });
        if (echecs.isEmpty())
            ShowInfo(QStringLiteral("Le fichier de points a été téléchargé. Ouvrez-le avec « Ouverture Fichier »."));
        else
            ShowError(echecs.join(QLatin1Char('\n')));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmWebSynchroCote::Button3Click()
{
    // The engine's work folder is asked for first, so that the dialog opens where a fetched file
    // is kept. Cancelling gives an empty path, which still goes to ImportePoints and empties the
    // panes.
    QString dossier;
    try {
        dossier = Moteur().GetDossierSynchro();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    ImportePoints(ChoixFichier(dossier));
}

void TFrmWebSynchroCote::ImportePoints(const QString &chemin)
{
    // Cleared before the path is tested, so that the results of one file are never left on screen
    // under the choice of another, even when the import then fails.
    ListView1->clear();
    MemoDifferences->clear();
    MemoEcrites->clear();
    MemoStatistiques->clear();
    FichierChoisi = chemin;
    if (chemin.isEmpty() || !m_ecole)
        return;
    TFrmInProgress progression(this);
    progression.SetTitle(QStringLiteral("Intégration des données de la plateforme Web vers QUIO"),
                         QStringLiteral("Traitement des points"));
    progression.show();
    // The progress window is closed before the results or the error box appear, on both paths, so
    // that it does not stay in front of them. The callback holds it by reference and is valid only
    // during this call.
    try {
        const TComparaisonCotes r = ImportPointsFile(*m_ecole, *DataModule1->DBItm, chemin,
                                                     [&](int position, int maximum) {
                                                         progression.SetProgress(position, maximum);
                                                     });
        progression.close();
        Affiche(r);
    } catch (const Exception &e) {
        progression.close();
        ShowError(e.Message());
    }
}

// Adds rows to the list without clearing it, which ImportePoints has done beforehand; the three
// text panes are replaced whole.
void TFrmWebSynchroCote::Affiche(const TComparaisonCotes &r)
{
    for (const TLigneComparaison &l : r.Lignes) {
        auto *item = new QTreeWidgetItem(
            QStringList{l.Classe, l.Eleve, l.Professeur, l.Matiere, l.Cote, l.Comportement, l.Remarques});
        item->setIcon(0, WebCoteIcone(l.Icone));
        // The code is kept beside the icon, since the comparison result cannot be read back from
        // an image.
        item->setData(0, Qt::UserRole, l.Icone);
        ListView1->addTopLevelItem(item);
    }
    MemoDifferences->setPlainText(r.Differences.join(QLatin1Char('\n')));
    MemoEcrites->setPlainText(r.Ecrites.join(QLatin1Char('\n')));
    // The statistics are plain text placed in an HTML pane: escaping keeps a < or an & visible
    // instead of being read as markup. With no statistics, the title stands alone.
    QStringList html{QStringLiteral("<b>Statistiques:</b>")};
    for (const QString &s : r.Statistiques)
        html << s.toHtmlEscaped();
    MemoStatistiques->setHtml(html.join(QStringLiteral("<br>")));
}

// Sends the status through the same engine as the fetch. The import does not send it, so it is up
// to the user to press once the result suits.
void TFrmWebSynchroCote::Button9Click()
{
    try {
        SetStatutSynchro(Moteur(), QStringLiteral("ok"));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void InstallOutilsTechnicienPlateforme()
{
    // Lasts for the whole program, so a second call registers nothing and the menu does not get
    // each command twice.
    static bool installe = false;
    if (installe)
        return;
    installe = true;
    TModuleCommand cotes;
    cotes.ObjectName = QStringLiteral("mnuWebSynchroCote");
    cotes.Caption = QStringLiteral("Synchronisation Platerforme Web -> QUIO");
    // Runs at each click, not at registration, so the address tested is the current one. An
    // address made only of spaces counts as not configured.
    cotes.Action = [](TFrmMain &main) {
        if (GlobalParams.WEB_URL.trimmed().isEmpty()) {
            ShowInfo(QStringLiteral("La plateforme Web n'est pas configurée pour votre établissement."));
            return;
        }
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmWebSynchroCote(parent); }, 0))
            return;
        // The factory receives only the parent, so the school is given after docking. The main
        // window returns its docked form under a general type; the cast checks that it really is
        // this window before Init is called.
        if (auto *f = dynamic_cast<TFrmWebSynchroCote *>(main.DockedForm())) {
            f->Init(main.Ecole());
            f->show();
        }
    };
    RegisterDebugMenuCommand(std::move(cotes));

    TModuleCommand recuperation;
    recuperation.ObjectName = QStringLiteral("mnuLumevalRecuperation");
    recuperation.Caption = QStringLiteral("Récupérations données LMV");
    // Same path as the command above, without the test on the platform's address.
    recuperation.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmLumevalRecuperation(parent); }, 0))
            return;
        if (auto *f = dynamic_cast<TFrmLumevalRecuperation *>(main.DockedForm())) {
            f->Init(main.Ecole());
            f->show();
        }
    };
    RegisterDebugMenuCommand(std::move(recuperation));
}
