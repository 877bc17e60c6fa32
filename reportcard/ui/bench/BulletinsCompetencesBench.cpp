// What printing the competence-only report cards costs over plain drawing:
// 300 pupils, three reports each (subjects, competences per period,
// signatures), 10 subjects of 4 competences over 3 periods:
//
// - BM_CompetencesComposePdf: the run's reports built over their data
//   trees, the composite prepared and written as a PDF, as the preview's
//   "Enregistrer en PDF" does.
// - BM_CompetencesPainterPdf: the same text runs, frames and lines drawn
//   with QPainter into a QPdfWriter.
// The print should stay within twice the raw drawing. Each checks its pages
// outside the timed loop and reports an error instead of a figure when they
// are wrong.

#include "documents/ReportFields.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/bench/PlainPagePainter.h"
#include "reportcard/BulletinsCompetences.h"
#include "reportcard/ModelesCompetences.h"
#include "reportcard/ui/ImpressionDeliberation.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
#include "tests/support/main/PdfPages.h"
#include <memory>

namespace {

// Holds the PDFs of both benchmarks. Created at the first request for a path and released by the
// callback in main.
std::unique_ptr<QTemporaryDir> g_dossierComp;

QString CheminPdfComp(const char *nom)
{
    if (!g_dossierComp)
        g_dossierComp = std::make_unique<QTemporaryDir>();
    return g_dossierComp->filePath(QString::fromLatin1(nom) + QStringLiteral(".pdf"));
}

// The marks are picked with a remainder by 7, which must follow the length of this table.
const char *const kNiveauxBench[] = {"A", "EC+", "EC", "EC-", "NA", "CM", "/"};

// One pupil's three reports, as ComposeBulletinsCompetences gives them.
QList<TRapportCompetences> RapportsEleve(int e)
{
    const QString nom = QStringLiteral("ÉLÈVE %1").arg(e);
    const QString prenom = QStringLiteral("Léa");
    // Starts a report with the variables that all three share. Modele is set first because the
    // template is looked up from it.
    const auto rapport = [&](const char *modele) {
        TRapportCompetences r;
        r.Modele = QString::fromLatin1(modele);
        r.Gabarit = ModeleBulletinCompetences(r.Modele);
        SetReportField(r.Arbre.Variables, QStringLiteral("AnneeScolaire"), QStringLiteral("2024-2025"));
        SetReportField(r.Arbre.Variables, QStringLiteral("ClasseOfficiel"),
                       QStringLiteral("5e technique de qualification"));
        SetReportField(r.Arbre.Variables, QStringLiteral("Nom"), nom);
        SetReportField(r.Arbre.Variables, QStringLiteral("Prenom"), prenom);
        return r;
    };
    TRapportCompetences matieres = rapport("BulletinFullCompetencePart1");
    SetReportField(matieres.Arbre.Variables, QStringLiteral("Degre"), QStringLiteral("3e degré"));
    SetReportField(matieres.Arbre.Variables, QStringLiteral("Annee"), QStringLiteral("cinquième  année"));
    TRapportCompetences competences = rapport("BulletinFullCompetence");
    // One pass fills two trees, so both reports list the same subjects in the same order. The
    // first gets a plain node per subject, the second a node with four rows of three marks, or 120
    // marks per pupil.
    for (int m = 1; m <= 10; ++m) {
        const QString cours = QStringLiteral("Cours numéro %1").arg(m);
        TReportDataNode n;
        SetReportField(n.Values, QStringLiteral("Matiere"), cours);
        SetReportField(n.Values, QStringLiteral("NomProf"),
                       QStringLiteral("M. Professeur %1/Mme Adjointe").arg(m));
        matieres.Arbre.AddNode(n);
        TReportDataNode s;
        SetReportField(s.Values, QStringLiteral("Matiere"), cours);
        for (int c = 1; c <= 4; ++c) {
            QStringList k;
            SetReportField(k, QStringLiteral("Competence"), QStringLiteral("Compétence %1.%2").arg(m).arg(c));
            // The mark depends on the indices alone, so each run prints the same text. For e = 0,
            // m = 1, c = 1, the three periods give remainders 3, 4 and 5: "EC-", "NA" and "CM".
            for (int p = 1; p <= 3; ++p)
                SetReportField(k, QStringLiteral("P%1Evaluation").arg(p),
                               QString::fromLatin1(kNiveauxBench[(e + m + c + p) % 7]));
            s.AddLigne(k);
        }
        competences.Arbre.AddNode(s);
    }
    TRapportCompetences signature = rapport("BulletinFullCompetencePart2");
    // The single node is empty: this report's texts all go into the tree's variables.
    signature.Arbre.AddNode(TReportDataNode());
    QStringList &v = signature.Arbre.Variables;
    SetReportField(v, QStringLiteral("Periode"), QStringLiteral("Pâques"));
    // The absences vary by pupil and period: for e = 4 and p = 1 they are 5 % 5 = 0 and 4 % 3 = 1.
    // The totals set after the loop are fixed texts, not sums of these.
    for (int p = 1; p <= 3; ++p) {
        SetReportField(v, QStringLiteral("ABSJUSP%1").arg(p), QString::number((e + p) % 5));
        SetReportField(v, QStringLiteral("ABSNJUSP%1").arg(p), QString::number((e * p) % 3));
    }
    SetReportField(v, QStringLiteral("ABSJUS"), QStringLiteral("6"));
    SetReportField(v, QStringLiteral("ABSNJUS"), QStringLiteral("2"));
    SetReportField(v, QStringLiteral("COMMELEVE"), QStringLiteral("Bon trimestre, continue ainsi."));
    return {matieres, competences, signature};
}

// Keeps each pupil's three reports next to one another, so the composite goes pupil by pupil; 300
// pupils give 900 reports.
QList<TRapportCompetences> Rapports(int eleves)
{
    QList<TRapportCompetences> rapports;
    for (int e = 0; e < eleves; ++e)
        rapports << RapportsEleve(e);
    return rapports;
}

void CompteursComp(benchmark::State &state, int pages)
{
    state.counters["pages"] = pages;
    // The rate multiplies the pages by the iterations and divides by the time; inverting it gives
    // the time per page. For 900 pages, 10 iterations in 9 seconds come to 1 ms.
    state.counters["per_page"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

// Prepared once, for the page count and the bare side's runs.
std::vector<TReportPage> PagesPreparees(const QList<TRapportCompetences> &rapports)
{
    // The run and its composite end with this function, so the pages are returned by value. A
    // failed preparation gives an empty vector, which the caller's page count turns into an error.
    TImpressionDeliberation run;
    for (const TRapportCompetences &r : rapports)
        run.Ajoute(QStringLiteral("Bulletin"), r.Gabarit, r.Arbre);
    TCompositeReport &composite = run.Composite(QStringLiteral("Bulletins de compétences"));
    if (!composite.Prepare())
        return {};
    return composite.Pages();
}

void BM_CompetencesComposePdf(benchmark::State &state)
{
    const int eleves = int(state.range(0));
    const QString chemin = CheminPdfComp("competences");
    // The data is made once, before the loop, so that the time covers building the reports,
    // preparing them and writing the PDF, but not inventing the texts.
    const QList<TRapportCompetences> rapports = Rapports(eleves);
    int pages = 0;
    for (auto _ : state) {
        // A new run per iteration, since Ajoute would otherwise keep adding to the previous one.
        // Its destruction falls within the timed loop too.
        TImpressionDeliberation run;
        for (const TRapportCompetences &r : rapports)
            run.Ajoute(QStringLiteral("Bulletin"), r.Gabarit, r.Arbre);
        TCompositeReport &composite = run.Composite(QStringLiteral("Bulletins de compétences"));
        // The export is tried only after a successful preparation. On failure the error is
        // recorded while the composite that holds its text still exists, and the function leaves
        // without counters.
        if (!composite.Prepare() || !composite.ExportPdf(chemin)) {
            state.SkipWithError(composite.ErrorText().toStdString().c_str());
            return;
        }
        pages = int(composite.Pages().size());
    }
    // Each report must yield at least one page, so 300 pupils need 900 or more. The file left by
    // the last iteration must also have as many pages as the composite prepared.
    if (pages < 3 * eleves || PdfFilePageCount(chemin) != pages)
        state.SkipWithError("the PDF does not hold the three reports of every pupil");
    CompteursComp(state, pages);
}
BENCHMARK(BM_CompetencesComposePdf)->Arg(300)->Unit(benchmark::kMillisecond);

// Draws the pages that the same composite code prepared, so both sides put the same content on
// paper. Preparation happens before the loop, which leaves only drawing and writing in the time.
void BM_CompetencesPainterPdf(benchmark::State &state)
{
    const int eleves = int(state.range(0));
    const QString chemin = CheminPdfComp("brut");
    const std::vector<TReportPage> pages = PagesPreparees(Rapports(eleves));
    if (int(pages.size()) < 3 * eleves) {
        state.SkipWithError("the reports were not prepared");
        return;
    }
    for (auto _ : state)
        PaintPagesPlain(pages, chemin, QPageLayout::Portrait);
    // Each iteration writes to the same path, so this checks the last file written.
    if (PdfFilePageCount(chemin) != int(pages.size()))
        state.SkipWithError("the PDF does not hold the prepared pages");
    CompteursComp(state, int(pages.size()));
}
BENCHMARK(BM_CompetencesPainterPdf)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Resetting the pointer destroys the QTemporaryDir, which deletes the directory and the PDFs
    // in it.
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_dossierComp.reset(); });
}
