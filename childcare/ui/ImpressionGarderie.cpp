/*
 * Offers the childcare account's documents to the print wizard, then builds and previews the one
 * chosen. A choice is turned into a list of pupils, the report number selects a print function,
 * and that function has the document built and hands it over for display. Exceptions of the
 * project's type raised on the way end as an error message here and do not reach the caller.
 */
#include "childcare/ui/ImpressionGarderie.h"

#include "childcare/DocumentsGarderie.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "fees/DocumentsCompte.h"
#include "fees/ui/ImpressionCompte.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"

namespace {

QList<TEleve *> ImpressionGarderieEleves(const QList<TEntreeDocument> &entrees)
{
    QList<TEleve *> eleves;
    for (const TEntreeDocument &e : entrees)
        eleves << e.Eleve;
    return eleves;
}

// The message of an empty or refused document, else its preview.
void ImpressionGarderieAffiche(const TDocumentCompte &document)
{
    // A document with a message is never previewed. MessageSimple only decides whether the text
    // appears as a plain message or as a warning.
    if (!document.Message.isEmpty()) {
        if (document.MessageSimple)
            ShowMessage(document.Message);
        else
            ShowWarning(document.Message);
        return;
    }
    // A null report shows nothing. The report belongs to this if statement and is destroyed as
    // soon as ShowReport returns.
    if (const std::unique_ptr<TRapport2> rapport =
            RapportDocumentCompte(document, ModeleImpressionGarderie(document.Modele)))
        rapport->ShowReport();
}

// Calls may nest: ImprimeDocumentGarderie wraps the pupil list, and the print function it calls
// wraps its own work. The inner call shows the error without throwing it again, so one failure
// gives one message.
template <class Construit> void ImpressionGarderieEssaie(Construit &&construit)
{
    try {
        construit();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

} // namespace

void OffreDocumentsGarderie(QObject *fenetre, int eleveId)
{
    TPrintOfferMessage offre;
    offre.ChooseStudents = true;
    offre.ChooseClasses = true;
    offre.ChoosePeriod = true;
    offre.ChooseTeachers = false;
    offre.ChooseStaff = false;
    offre.SelectedId = eleveId;
    offre.Reports = RapportsCompteGarderie();
    offre.Sender = fenetre;
    SendToAllWindows(offre);
}

QList<TEntreeDocument> ListeImpressionGarderie(TEcole &ecole, const TPrintChoiceMessage &choix)
{
    return ResoutEleves(ecole, choix.Students, choix.SelectionTexts());
}

void ImprimeDocumentGarderie(TEcole &ecole, const TPrintChoiceMessage &choix)
{
    ImpressionGarderieEssaie([&] {
        const QList<TEleve *> eleves = ImpressionGarderieEleves(ListeImpressionGarderie(ecole, choix));
        // A number outside these four prints nothing. The top-up letter takes no period, and the
        // last document uses neither the pupils nor the end date.
        switch (choix.ReportIndex) {
        case kDocGarderieApprovisionnement:
            ImprimeApprovisionnementGarderie(ecole, eleves);
            break;
        case kDocGarderieReleve:
            ImprimeReleveGarderie(ecole, eleves, choix.From, choix.To);
            break;
        case kDocGarderieFacture:
            ImprimeFactureGarderie(ecole, eleves, choix.From, choix.To);
            break;
        case kDocGarderieOne:
            ImprimeDocumentOne(ecole, choix.From);
            break;
        default:
            break;
        }
    });
}

void ImprimeApprovisionnementGarderie(TEcole &ecole, const QList<TEleve *> &eleves)
{
    ImpressionGarderieEssaie([&] {
        TDocUsers *docs = ecole.GetDocUsers();
        ImpressionGarderieAffiche(ConstruitApprovisionnementGarderie(ecole, eleves, *docs, Clock::Today()));
    });
}

void ImprimeReleveGarderie(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin)
{
    ImpressionGarderieEssaie([&] {
        ImpressionGarderieAffiche(ConstruitReleveGarderie(ecole, eleves, debut, fin, Clock::Today()));
    });
}

void ImprimeFactureGarderie(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin)
{
    ImpressionGarderieEssaie([&] {
        ImpressionGarderieAffiche(ConstruitFactureGarderie(ecole, eleves, debut, fin, Clock::Today()));
    });
}

// The documents are all built before the first is shown, so a failure in building shows none. One
// that carries only a message does not stop the next, but an exception does: if the second of
// three throws, the third is not shown.
void ImprimeDocumentOne(TEcole &ecole, TDateTime debut)
{
    ImpressionGarderieEssaie([&] {
        for (const TDocumentCompte &document : ConstruitDocumentsOne(ecole, debut))
            ImpressionGarderieAffiche(document);
    });
}

QByteArray ModeleImpressionGarderie(const QString &nom)
{
    // The invoice shares the fees' layout, school's own version included.
    if (nom == QLatin1String("FactureVirement2"))
        return ModeleDocumentCompte(nom);
    // The top-up letter's name is the meal letter's too: a school's stored
    // meal layout must not print on the childcare account.
    if (nom == QLatin1String("DocRepasApprovisionement"))
        return ModeleDocumentGarderie(nom);
    // Other names take the school's stored layout first, with the built-in one handed over as the
    // fallback. The two tests above must stay ahead of this line, or their names would be looked
    // up here as well.
    return SchoolOrBuiltInTemplate(nom, ModeleDocumentGarderie(nom));
}
