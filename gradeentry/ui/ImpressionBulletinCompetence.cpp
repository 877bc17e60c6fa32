/*
 * Composes the pupils' report cards, sorts them into one hidden tree per model and shows all the
 * resulting reports in a single preview. PrintBulletins drives the run: ComposeBulletins yields
 * models and cards, Construit fills trees and list builders, then Composite joins their reports.
 * The composite points into the builders and each builder reads its tree, so teardown runs in that
 * order. The progress window is shared at file level because both the progress callback and the
 * error path close it.
 */
#include "gradeentry/ui/ImpressionBulletinCompetence.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "shell/Frm_InProgress.h"

#include <QApplication>
#include <QPointer>
#include <QTreeWidget>

using namespace ImpressionBulletinCompetence;

struct TImpressionBulletinsCompetence::TRapportModele
{
    TModeleBulletin *Modele = nullptr;
    QTreeWidget *Arbre = nullptr; // owned by the window, freed with the run
    std::unique_ptr<TRapportListe> Rapport;
};

TImpressionBulletinsCompetence::TImpressionBulletinsCompetence(QWidget *fenetre) : m_fenetre(fenetre) {}

TImpressionBulletinsCompetence::~TImpressionBulletinsCompetence()
{
    // The composite goes first since it holds pointers to the reports, then each builder before
    // the tree it was created on. The trees are deleted by hand because their parent window would
    // otherwise keep them after the run.
    m_composite.reset();
    for (auto &r : m_rapports) {
        r->Rapport.reset();
        delete r->Arbre;
    }
}

void TImpressionBulletinsCompetence::Construit(const TResultatImpression &resultat)
{
    for (TModeleBulletin *modele : resultat.Modeles) {
        auto r = std::make_unique<TRapportModele>();
        r->Modele = modele;
        r->Arbre = new QTreeWidget(m_fenetre);
        r->Arbre->hide();
        // The entry is pushed only afterwards, so Count() + 1 gives 1 for the first model and 2
        // for the second.
        r->Rapport = TRapportListe::CreateNumbered(QStringLiteral("Bulletin"), modele->GetLayout(), r->Arbre,
                                                   Count() + 1);
        m_rapports.push_back(std::move(r));
    }
    for (const TBulletinImprime &b : resultat.Bulletins) {
        // Models are matched by address; a card whose model is not in Modeles gets no node.
        for (auto &r : m_rapports) {
            if (r->Modele != b.Modele)
                continue;
            QStringList champs;
            for (const auto &[nom, valeur] : b.Variables)
                champs << nom + QLatin1Char('=') + valeur;
            AddReportItem(r->Arbre, nullptr, b.NomAffiche, champs);
            break;
        }
    }
}

TModeleBulletin *TImpressionBulletinsCompetence::Modele(int index) const
{
    return m_rapports.at(size_t(index))->Modele;
}

QTreeWidget *TImpressionBulletinsCompetence::Arbre(int index) const
{
    return m_rapports.at(size_t(index))->Arbre;
}

TRapportListe &TImpressionBulletinsCompetence::Rapport(int index) const
{
    return *m_rapports.at(size_t(index))->Rapport;
}

TCompositeReport &TImpressionBulletinsCompetence::Composite()
{
    // Replacing the composite destroys the former one, so a reference from an earlier call must
    // not be kept.
    m_composite = std::make_unique<TCompositeReport>(QStringLiteral("Bulletin"));
    for (auto &r : m_rapports)
        m_composite->Add(&r->Rapport->Report());
    return *m_composite;
}

namespace {

// Becomes null by itself when the window is deleted, which lets the next progress call create a
// new one.
QPointer<TFrmInProgress> g_progressionCompetence;

} // namespace

void ShowPrintProgress(int position, int maximum, const QString &caption, const QString &name)
{
    if (!g_progressionCompetence) {
        g_progressionCompetence = new TFrmInProgress(QApplication::activeWindow());
        // Closing must not free the window; deletion is left to the end test below and to the
        // error path of PrintBulletins.
        g_progressionCompetence->setAttribute(Qt::WA_DeleteOnClose, false);
        g_progressionCompetence->SetTitle(QStringLiteral("Impression des bulletins"),
                                          QStringLiteral("Création des bulletins en cours..."));
        g_progressionCompetence->show();
    }
    g_progressionCompetence->SetTexts(caption, name);
    g_progressionCompetence->SetProgress(position, maximum);
    if (position == maximum || g_progressionCompetence->Cancelled()) {
        delete g_progressionCompetence.data();
        QCoreApplication::processEvents();
    }
}

bool PrintBulletins(QWidget *fenetre, TEcole *ecole, const QList<TEleve *> &eleves, int periode,
                    const TEleve *eleveAffiche)
{
    TDemandeImpression demande;
    demande.Ecole = ecole;
    demande.Eleves = eleves;
    demande.Periode = periode;
    demande.EleveAffiche = eleveAffiche;
    demande.Progression = [](int position, int dernier, const QString &nom) {
        ShowPrintProgress(position, dernier, QStringLiteral("Création du bulletin de"), nom);
    };
    // Declared outside the try because the note on omitted pupils still reads it after the
    // preview.
    TResultatImpression resultat;
    TImpressionBulletinsCompetence run(fenetre);
    bool montre = false;
    try {
        resultat = ComposeBulletins(demande);
        run.Construit(resultat);
        if (run.Count() > 0)
            montre = run.Composite().ShowReport();
    } catch (const Exception &e) {
        // An exception can arrive before the last position and leave the window open; deleting a
        // null pointer does nothing.
        delete g_progressionCompetence.data();
        ShowError(e.Message());
        return false;
    }
    if (const QString note = NoteElevesOmis(resultat, periode); !note.isEmpty())
        ShowInfo(note);
    return montre;
}
