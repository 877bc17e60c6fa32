// What the student record window costs: 200 pupils of a school of 1,000,
// 3,000 or 9,000 (one class per 25 pupils) shown one after another, each
// with every page of the window opened once, beside a plain window showing
// the same values read through the plain driver.
//
// BM_FicheEleve/n, in each round:
// - plain: for each pupil, the rows of every table the window reads
//   (ELEVES, ADRESSE with its countries' labels, INFO_ELEVE, the year's
//   ETUDES row with its class and grid, every ETUDES row with its class and
//   grid, SORTIE_ELEVE, PHOTO_ELEVE), each statement the text the window
//   sends, through QSqlQuery statements prepared once for the round,
//   every value read as text; then shown in a plain window of the same
//   size: a header of four edits and the photo, then each page made the
//   active one and its edits given the values of its row, as many edits as
//   the window's page has controls showing a value, the notes in a plain
//   text edit, the study rows in a tree of one item each;
// - ours: the same pupils selected in the window (6024), then each visible
//   page made the active one; a new year object each round, made outside
//   the timed part, so that no pupil's records are cached.
// Both sides show values in widgets: leaving the widgets out of the plain
// side would count Qt's own page switching and layout against our reads.
//
// The counter "ratio" is the median of ours over the median of plain; it
// should stay at most 2.5. The plain side used to send lighter statements
// than the window (no countries' labels, fewer joined columns, a simpler
// order); sending the same texts, medians of 5 rounds on a machine loaded
// at about 4.7: 2.22 (1,000) and 2.28 (3,000) on SQLite, 1.85 and 1.48 on
// PostgreSQL. Where ours still spends more (perf, 1,000 pupils): about a
// quarter of the time opens the statements through the dataset layer, half
// of that building the row's fields (ETUDES.* has many columns, read
// twice: the year's row and the history) and checking the schema version
// before each kept statement; the rest is the pages' own widgets (the
// history tree re-sorted, date edits, the photo scaled). The benchmark checks that each page showed its
// pupil and that the plain reads found values, and reports an error instead
// of a figure when not. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "shell/WindowMessages.h"
#include "students/ui/Frm_Etudiant.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kEtudiantBenchYear = 2024;
constexpr int kElevesAffiches = 200;

std::unique_ptr<TEcole> NouvelleAnnee()
{
    return std::make_unique<TEcole>(QStringLiteral("0"), kEtudiantBenchYear, QString(), false, TDateTime(),
                                    std::nullopt, false);
}

// The statements of RequetesFiche, by index.
enum TRequeteFiche { kEleves, kAdresse, kInfoEleve, kEtudeAnnee, kEtudes, kSorties, kPhoto, kNbRequetes };

// A page of the plain window: the row it shows and how many of its values.
struct TPageBrute
{
    const char *libelle;
    TRequeteFiche requete;
    int valeurs;
};

// The window's visible pages in their order, with the controls each shows a
// value in (edits, combos, check boxes, date edits); the notes and the
// history are filled apart.
constexpr TPageBrute kPagesBrutes[] = {
    {"Données générales", kInfoEleve, 9}, {"1er responsable", kAdresse, 17}, {"2e responsable", kAdresse, 19},
    {"Etudes en cours", kEtudeAnnee, 24}, {"Notes", kEleves, 0},           {"Historique", kEtudes, 0},
    {"Sortie", kSorties, 4},              {"Divers", kInfoEleve, 10}};
constexpr int kPageNotes = 4;
constexpr int kPageHistorique = 5;
constexpr int kColonnesHistorique = 10;

using TLignes = QList<QStringList>;

// The plain window: plain widgets given texts, nothing else.
struct TFenetreBrute
{
    TFenetreBrute()
    {
        auto *racine = new QVBoxLayout(&fenetre);
        auto *entete = new QHBoxLayout;
        photo = new QLabel(&fenetre);
        photo->setFixedSize(72, 96);
        entete->addWidget(photo);
        for (QLineEdit *&e : tete) {
            e = new QLineEdit(&fenetre);
            entete->addWidget(e);
        }
        racine->addLayout(entete);
        pages = new QTabWidget(&fenetre);
        racine->addWidget(pages, 1);
        for (const TPageBrute &p : kPagesBrutes) {
            auto *page = new QWidget;
            auto *grille = new QFormLayout(page);
            QList<QLineEdit *> edits;
            for (int i = 0; i < p.valeurs; ++i) {
                auto *e = new QLineEdit(page);
                grille->addRow(QStringLiteral("Valeur %1 :").arg(i + 1), e);
                edits << e;
            }
            champs << edits;
            pages->addTab(page, QString::fromUtf8(p.libelle));
        }
        notes = new QPlainTextEdit(pages->widget(kPageNotes));
        pages->widget(kPageNotes)->layout()->addWidget(notes);
        historique = new QTreeWidget(pages->widget(kPageHistorique));
        historique->setColumnCount(kColonnesHistorique);
        pages->widget(kPageHistorique)->layout()->addWidget(historique);
        fenetre.resize(1000, 700);
        fenetre.show();
    }

    // The pupil's rows shown: header, then each page made the active one,
    // the open one first.
    void Affiche(const std::vector<TLignes> &lignes, const QByteArray &image)
    {
        const QStringList eleve = lignes[kEleves].value(0);
        for (int i = 0; i < 4; ++i)
            tete[i]->setText(eleve.value(i + 1));
        QImage dessin;
        if (!image.isEmpty() && dessin.loadFromData(image))
            photo->setPixmap(QPixmap::fromImage(dessin.scaled(photo->size())));
        else
            photo->clear();
        const int ouverte = pages->currentIndex();
        for (int k = 0; k < pages->count(); ++k) {
            const int i = (ouverte + k) % pages->count();
            pages->setCurrentIndex(i);
            Remplit(i, lignes[kPagesBrutes[i].requete]);
        }
    }

    void Remplit(int page, const TLignes &lignes)
    {
        if (page == kPageNotes) {
            notes->setPlainText(lignes.value(0).value(notesColonne));
            return;
        }
        if (page == kPageHistorique) {
            historique->clear();
            QList<QTreeWidgetItem *> items;
            for (const QStringList &l : lignes)
                items << new QTreeWidgetItem(l.mid(0, kColonnesHistorique));
            historique->addTopLevelItems(items);
            return;
        }
        const QStringList ligne = lignes.value(0);
        const QList<QLineEdit *> &edits = champs[page];
        for (int i = 0; i < edits.size(); ++i)
            edits[i]->setText(ligne.isEmpty() ? QString() : ligne.at((i + 1) % ligne.size()));
    }

    QWidget fenetre;
    QLabel *photo;
    QLineEdit *tete[4];
    QTabWidget *pages;
    QList<QList<QLineEdit *>> champs;
    QPlainTextEdit *notes;
    QTreeWidget *historique;
    int notesColonne = 0;
};

// One school at a time: a new size replaces the database of the previous one.
struct EtudiantBenchEnv
{
    explicit EtudiantBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, std::min(390, eleves / 25), kEtudiantBenchYear});
        GlobalParams.ANNEE = kEtudiantBenchYear;
        for (int i = 0; i < kElevesAffiches && i < school.studentIds.size(); ++i)
            ids << school.studentIds.at(i * school.studentIds.size() / kElevesAffiches);
        fenetre = std::make_unique<TFrmEtudiant>();
        fenetre->resize(1000, 700);
        fenetre->show();
        brute = std::make_unique<TFenetreBrute>();
    }
    ~EtudiantBenchEnv()
    {
        brute.reset();
        fenetre.reset();
        module.reset();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    QList<int> ids;
    std::unique_ptr<TFrmEtudiant> fenetre;
    std::unique_ptr<TFenetreBrute> brute;
};

TBenchEnvCache<EtudiantBenchEnv, TdmComposant> g_etudiant;

EtudiantBenchEnv &EtudiantEnv(int eleves)
{
    return g_etudiant.Get(eleves);
}

// The statement's rows for the pupil, every value as text but the picture,
// kept as bytes in `image` when asked; `valeurs` counts the values found.
TLignes LitTout(QSqlQuery &q, int eleveId, int &valeurs, QByteArray *image = nullptr)
{
    q.bindValue(0, eleveId);
    if (!q.exec())
        throw Exception(q.lastError().text());
    const int colonnes = q.record().count();
    const int colonneImage = image ? q.record().indexOf(QStringLiteral("PHOTO")) : -1;
    TLignes lignes;
    while (q.next()) {
        QStringList ligne;
        ligne.reserve(colonnes);
        for (int c = 0; c < colonnes; ++c) {
            if (c == colonneImage) {
                *image = q.value(c).toByteArray();
                ligne << QString();
                valeurs += image->isEmpty() ? 0 : 1;
                continue;
            }
            ligne << q.value(c).toString();
            valeurs += ligne.last().size() > 0 ? 1 : 0;
        }
        lignes << ligne;
    }
    return lignes;
}

// The rows the pages show, one statement per table, each the text the
// window's own read sends (the same columns, joins and order, the country
// labels of the address included); :nEleveId is the pupil.
QStringList RequetesFiche(const SqlDialect &dialect)
{
    const auto pays = [&dialect](const char *colonne) -> QString {
        return QStringLiteral("(SELECT LIBELLE_PAYS FROM LISTE_PAYS WHERE ") +
               dialect.CaseInsensitiveEquals(QStringLiteral("LISTE_PAYS.CODE_PAYS"), QLatin1String(colonne)) +
               QStringLiteral(" ORDER BY LISTE_PAYS.CODE_PAYS LIMIT 1)");
    };
    return {QStringLiteral("SELECT * FROM ELEVES WHERE ELEVE_ID = :nEleveId"),
            QStringLiteral("SELECT ADRESSE.*, ") + pays("ADRESSE.CODE_PAYS") + QStringLiteral(" AS LIBELLE_PAYS, ") +
                pays("ADRESSE.RESPONSABLE2_CODE_PAYS") +
                QStringLiteral(" AS RESPONSABLE2_LIBELLE_PAYS FROM ADRESSE WHERE ELEVE_ID = :nEleveId"),
            QStringLiteral("SELECT * FROM INFO_ELEVE WHERE ELEVE_ID = :nEleveId"),
            QStringLiteral(
                "SELECT ETUDES.*, CLASSE.DEGRE, CLASSE.ANNEE, CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT, "
                "GRILLE.DESCRIPTIF, GRILLE.PHASE, GRILLE.SECTEUR_PROFESS, GRILLE.GROUPE_PROFESS, GRILLE.METIER, "
                "GRILLE.CODE_DOMINANTE, GRILLE.CODE_OPTION_GRP, GRILLE.HEURE_OPTION_GRP, GRILLE.CODE_ETNIC, "
                "GRILLE.TYPE_OPTION_SPECIFIQUE FROM ETUDES LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = "
                "ETUDES.CLASSE_CODE AND GRILLE.GRILLE_CODE = ETUDES.GRILLE_CODE "
                "LEFT JOIN CLASSE ON CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE "
                "WHERE ETUDES.ELEVE_ID = :nEleveId AND ETUDES.ANNEE_SCOLAIRE = %1 "
                "ORDER BY CASE WHEN ETUDES.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
                "ETUDES.DATE_SORTIE DESC, ETUDES.ETUDE_ID DESC")
                .arg(kEtudiantBenchYear),
            QStringLiteral(
                "SELECT ETUDES.*, CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT, GRILLE.DESCRIPTIF FROM ETUDES "
                "LEFT JOIN CLASSE ON CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE "
                "LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE AND GRILLE.GRILLE_CODE = "
                "ETUDES.GRILLE_CODE "
                "WHERE ETUDES.ELEVE_ID = :nEleveId ORDER BY "
                "CASE WHEN ETUDES.INSCRIPTION_DATE IS NULL THEN 1 ELSE 0 END, ETUDES.INSCRIPTION_DATE DESC, "
                "CASE WHEN ETUDES.DATE_INS_CLASSE IS NULL THEN 1 ELSE 0 END, ETUDES.DATE_INS_CLASSE DESC, "
                "CASE WHEN ETUDES.DATE_MAJ IS NULL THEN 1 ELSE 0 END, ETUDES.DATE_MAJ DESC, "
                "CASE WHEN ETUDES.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, ETUDES.DATE_SORTIE DESC, "
                "ETUDES.ETUDE_ID DESC LIMIT 49"),
            QStringLiteral("SELECT * FROM SORTIE_ELEVE WHERE ELEVE_ID = :nEleveId ORDER BY SORTIE_ELEVE_ID"),
            QStringLiteral("SELECT PHOTO FROM PHOTO_ELEVE WHERE ELEVE_ID = :nEleveId")};
}

// The plain driver's reads of the pupils' rows, each statement prepared
// once, each pupil shown in the plain window.
int LecturesBrutes(const QList<int> &ids, TFenetreBrute &brute)
{
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    std::vector<std::unique_ptr<QSqlQuery>> requetes;
    for (QString sql : RequetesFiche(DataModule1->DBItm->Dialect())) {
        sql.replace(QStringLiteral(":nEleveId"), QStringLiteral("?"));
        auto q = std::make_unique<QSqlQuery>(conn);
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            throw Exception(q->lastError().text());
        requetes.push_back(std::move(q));
    }
    int valeurs = 0;
    std::vector<TLignes> lignes(kNbRequetes);
    for (int id : ids) {
        QByteArray image;
        for (int r = 0; r < kNbRequetes; ++r) {
            lignes[r] = LitTout(*requetes[r], id, valeurs, r == kPhoto ? &image : nullptr);
            if (r == kEleves)
                brute.notesColonne = requetes[r]->record().indexOf(QStringLiteral("NOTES"));
        }
        brute.Affiche(lignes, image);
    }
    return valeurs;
}

double MedianeFiche(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Every visible page of the window made active once for the pupil; false
// when the header does not show him.
bool AfficheToutesPages(TFrmEtudiant &fenetre, TEleve *eleve)
{
    TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                     TWindowMessage::FromPointer(eleve->Classe));
    QCoreApplication::sendEvent(&fenetre, &m);
    // The open page was filled by 6024: the others follow it round.
    QTabWidget *pages = fenetre.pgControl;
    const int ouverte = pages->currentIndex();
    for (int k = 1; k < pages->count(); ++k) {
        const int i = (ouverte + k) % pages->count();
        if (pages->isTabVisible(i))
            pages->setCurrentIndex(i);
    }
    return fenetre.edNom->text() == eleve->NOM && fenetre.DernierEleveId == eleve->ELEVE_ID;
}

void BM_FicheEleve(benchmark::State &state)
{
    EtudiantBenchEnv &env = EtudiantEnv(int(state.range(0)));
    bool juste = true;
    std::vector<double> nous, brut;
    for (auto _ : state) {
        std::unique_ptr<TEcole> ecole = NouvelleAnnee();
        env.fenetre->SetEcole(ecole.get());
        QElapsedTimer t;
        t.start();
        juste = LecturesBrutes(env.ids, *env.brute) > 0 && juste;
        brut.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        for (int id : env.ids)
            if (TEleve *e = ecole->GetEleveById(id))
                juste = AfficheToutesPages(*env.fenetre, e) && juste;
        nous.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(nous.back());
        TWindowMessage classe(MSG_CLASSE_SELECTIONNEE);
        QCoreApplication::sendEvent(env.fenetre.get(), &classe);
        env.fenetre->SetEcole(nullptr);
        ecole.reset();
    }
    if (!juste)
        state.SkipWithError("a page did not show its pupil, or the plain reads found no value");
    state.SetItemsProcessed(state.iterations() * env.ids.size());
    state.counters["ratio"] = MedianeFiche(nous) / MedianeFiche(brut);
    state.counters["plain_ms"] = MedianeFiche(brut) * 1e3;
}

BENCHMARK(BM_FicheEleve)->Arg(1000)->Arg(3000)->Arg(9000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_etudiant.Reset(); });
}
