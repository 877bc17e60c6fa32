/*
 * Turns council data computed elsewhere into report previews. Each document becomes a hidden tree
 * of records and a report that reads it, laid out by a JSON template from the application's
 * resources. The pages on unacquired competences are joined in one composite preview, while the
 * official record is shown alone. The template loader and the progress functor also serve the
 * other printouts.
 */
#include "pedagogy/ui/ImpressionConseilUi.h"

#include "core/base/Messages.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/ImpressionConseil.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_State.h"

#include <QCoreApplication>
#include <QFile>
#include <QTreeWidget>

#include <vector>

namespace {

// Each node is added before its children, because the new item is their parent. A null `parent`
// makes top-level items, and an empty list ends the recursion.
void AjouteNoeudsConseil(QTreeWidget &arbre, QTreeWidgetItem *parent, const QList<TNoeudDocument> &noeuds)
{
    for (const TNoeudDocument &n : noeuds)
        AjouteNoeudsConseil(arbre, AddReportItem(&arbre, parent, n.Texte, n.Champs), n.Enfants);
}

// A page and the hidden tree it reads, alive until the preview closes.
struct TPageConseil
{
    // Members are destroyed in reverse order, so the report goes before the tree it points to.
    // Keep the tree first.
    std::unique_ptr<QTreeWidget> Arbre;
    std::unique_ptr<TRapport> Rapport;
};

TPageConseil PageConseil(const TDocumentDeliberation &document, int numero)
{
    TPageConseil p;
    p.Arbre = std::make_unique<QTreeWidget>();
    AjouteNoeudsConseil(*p.Arbre, nullptr, document.Noeuds);
    const QByteArray modele = ModelePedagogie(document.Modele);
    // A number above 0 makes a numbered report, for use in a composite; 0 makes a plain one.
    p.Rapport = numero > 0 ? TRapport::CreateNumbered(document.Titre, modele, p.Arbre.get(), numero)
                           : std::make_unique<TRapport>(document.Titre, modele, p.Arbre.get());
    p.Rapport->SetVariables(document.Variables);
    p.Rapport->Report().SetTitle(document.Titre);
    return p;
}

} // namespace

// A resource that cannot be opened gives an empty array, not an error.
QByteArray ModelePedagogie(const QString &nom)
{
    QFile f(QStringLiteral(":/pedagogy/modeles/") + nom + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

TProgressionFenetre::TProgressionFenetre(QString titre, QString explication, QWidget *parent)
    : m_titre(std::move(titre)), m_explication(std::move(explication)), m_parent(parent)
{
}

// Defined here because destroying the unique_ptr needs the full TFrmState type, which the header
// only declares.
TProgressionFenetre::~TProgressionFenetre() = default;

void TProgressionFenetre::operator()(int position, int maximum, const QString &texte)
{
    // Callers pass the index of the last pupil as maximum, so a single pupil gives (0, 0) and
    // opens no window.
    if (position == 0 && maximum == 0)
        return;
    if (!m_fenetre) {
        m_fenetre = std::make_unique<TFrmState>(m_parent);
        m_fenetre->SetMessages(m_titre, m_explication);
        m_fenetre->show();
    }
    m_fenetre->SetProgress(position, maximum, texte);
    // Calls of (0, 2), (1, 2) and (2, 2) open, update and close the window. Events are then
    // processed so that the screen is repainted before the caller goes on working. A later call
    // would open a new window.
    if (position >= maximum) {
        m_fenetre.reset();
        QCoreApplication::processEvents();
    }
}

int PrintCompetencesNonAcquises(TEcole &ecole, TDateTime dateConseil, const QList<int> &eleveIds,
                                QWidget *parent, int eleveAffiche)
{
    TProgressionFenetre recherche(QStringLiteral("Recherche des élèves concernés"),
                                  QStringLiteral("Recherche des élèves en cours ..."), parent);
    TProgressionFenetre impression(QStringLiteral("Impression des compétences non acquises"),
                                   QStringLiteral("Création du rapport en cours ..."), parent);
    const TEleve *affiche = ecole.GetEleveById(eleveAffiche);
    // The functors hold a unique_ptr and cannot be copied, so std::ref passes references to them;
    // both outlive this call.
    const QList<TDocumentDeliberation> documents = PagesCompetencesNonAcquises(
        ecole, dateConseil, eleveIds, affiche, std::ref(recherche), std::ref(impression));
    if (documents.isEmpty()) {
        ShowInfo(QStringLiteral("Aucun élève sélectionné ne possède de compétences non acquises"));
        return 0;
    }
    // Every page, tree and template lives until here, also when the preview fails.
    std::vector<TPageConseil> pages;
    pages.reserve(size_t(documents.size()));
    TCompositeReport frCompositeReport1(QStringLiteral("Récapitulatif des compétences non acquises"));
    for (const TDocumentDeliberation &d : documents) {
        // The size is read before the page is added, so numbering starts at 1. The report is held
        // through a pointer, and its address stays valid when the page moves into the vector.
        pages.push_back(PageConseil(d, int(pages.size()) + 1));
        frCompositeReport1.Add(&pages.back().Rapport->Report());
    }
    frCompositeReport1.ShowReport();
    return int(pages.size());
}

bool PrintProcesVerbal(TEcole &ecole, TDateTime dateConseil, const QList<int> &eleveIds, int eleveAffiche,
                       QWidget *parent)
{
    Q_UNUSED(parent);
    // False can therefore mean that there were no pupils as well as what the preview itself
    // returned.
    if (eleveIds.isEmpty())
        return false;
    const TDocumentDeliberation pv =
        DonneesProcesVerbal(ecole, dateConseil, eleveIds, ecole.GetEleveById(eleveAffiche));
    TPageConseil page = PageConseil(pv, 0);
    return page.Rapport->ShowReport();
}
