// The discipline file's side of the print exchange: the pupil's register,
// the behaviour report of the current fact, the discipline Word models.

#include "core/base/ui/ModalRunner.h"
#include "discipline/Class_Discipline.h"
#include "discipline/ImpressionDiscipline.h"
#include "discipline/ui/Frm_Discipline2.h"
#include "discipline/ui/RapportComportement.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/ui/ApercuRegisters.h"
#include "documents/ui/TRapportListe.h"
#include "documents/ui/WordMergeRun.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/WindowMessages.h"

#include <QTreeWidget>

namespace {

// Models whose Famille equals this value are the ones added to the print offer; the others are
// skipped.
constexpr int kFamilleWordDiscipline = 10;

} // namespace

QStringList TFrmDiscipline2::RemplitChampsDocument(TFaitDiscipline *fait)
{
    return ::RemplitChampsDocument(fait);
}

void TFrmDiscipline2::OffreImpression()
{
    // An embedded window sends no offer.
    if (m_embarque)
        return;
    // The models are read once, at the first offer made with a school set. The flag goes up before
    // the reading, so a school without a model list is not asked again; without a school it stays
    // down and a later offer tries again.
    if (!m_modelesLus && m_ecole) {
        m_modelesLus = true;
        if (TModelesDocuments *modeles = m_ecole->GetModelesDocuments())
            for (int i = 0; i < modeles->Count(); ++i)
                if (TModeleDocument *m = modeles->GetItem(i); m && m->Famille == kFamilleWordDiscipline)
                    m_modelesWord << qMakePair(m->Libelle, m);
    }
    TPrintOfferMessage offre;
    // The order is a contract with ImprimeChoix, which decodes the position: 0 is the register, 1
    // the behaviour report, and the Word models follow from 2.
    offre.Reports = {QStringLiteral("Dossier Disciplinaire"), QStringLiteral("Rapport de comportement")};
    for (const auto &m : m_modelesWord)
        offre.Reports << m.first;
    offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmDiscipline2::ImprimeChoix(const TPrintChoiceMessage &choix)
{
    const int index = choix.ReportIndex;
    if (index == 0) {
        if (!m_eleve)
            return;
        // Holds a preview only when FrmApercu gives none; it is then destroyed on return, after
        // the modal display has ended.
        std::unique_ptr<TFrmApercu> propre;
        TFrmApercu *apercu = FrmApercu();
        if (!apercu) {
            propre = std::make_unique<TFrmApercu>(this);
            apercu = propre.get();
        }
        apercu->BeginPrintJob(1, 2);
        PrintDisciplineRegister(*apercu, *m_eleve);
        apercu->EndPrintJob();
        ShowModal(*apercu);
        return;
    }
    if (index == 1) {
        if (m_eleve && m_fait)
            PrintBehaviourReport(m_eleve, m_fait);
        return;
    }
    // Undoes the offset of the two fixed reports: choice 3 gives 1, the second Word model. An
    // index outside the list is ignored.
    const int modele = index - 2;
    if (modele < 0 || modele >= m_modelesWord.size() || !m_eleve)
        return;
    const QStringList eleves{QString::number(m_eleve->ELEVE_ID)};
    // Without a current fact the merge still runs, with an empty field list.
    const QStringList champs = m_fait ? RemplitChampsDocument(m_fait) : QStringList();
    TWordMergeRun fusion(this);
    fusion.SetEcole(m_ecole);
    fusion.GenerateWordDocument(m_modelesWord.at(modele).second, eleves, true, true, &champs);
}

void TFrmDiscipline2::PrintBehaviourReport(TEleve *eleve, TFaitDiscipline *fait)
{
    if (!eleve || !fait)
        return;
    // A hidden tree for the report to be built on. It is declared before the report, so it is
    // destroyed after it.
    QTreeWidget arbre(this);
    arbre.setVisible(false);
    const int annee = m_ecole ? m_ecole->AnneeScolaire : 0;
    std::unique_ptr<TRapportListe> rapport =
        ConstruitRapportComportement(&arbre, *eleve, fait, m_ecole ? m_ecole->GetProfesseurs() : nullptr,
                                     VariablesRapportComportement(IdentiteEcoleRapport(), annee));
    rapport->ShowReport();
}
