/*
 * Numbers a day's sandwiches and prints or previews them as a grid. PrintPreparationList leads: it
 * has the list built, turns it into records and variables with DocumentListePreparation, gets the
 * matching layout from ModeleListePreparationNumerotee and runs the report. Data and layout meet
 * only through names such as C0 or Lettre, so a name changed on one side must change on the other.
 */
#include "kiosks/mealkiosk/ui/ListePreparationNumerotee.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "fees/ui/ImpressionCompte.h"
#include "kiosks/mealkiosk/ui/DocumentsCommandeJour.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/report/ReportTemplate.h"

#include <memory>

QByteArray ModeleListePreparationNumerotee(const TListePreparation &liste)
{
    TLetterhead entete;
    entete.Nom = QStringLiteral("[NomEcole]");
    entete.Logo = false;
    // Many types make a wide grid: it then takes the page across.
    int total = 0;
    // The widths are in pixels; past 760 in all the page is turned. Columns of 40, 200 and ten of
    // 60 make 840 and turn it, while exactly 760 stays upright.
    for (int l : liste.Largeurs)
        total += l;
    TDocumentLayout d(kModeleListePreparation, QStringLiteral("Liste de préparation des sandwichs"),
                      total > 760);
    d.List(entete, QStringLiteral("Année Scolaire [AnneeScolaire]"));
    d.Subtitle(QStringLiteral("Rangée [Lettre]"));
    QList<TLayoutColumn> colonnes;
    for (qsizetype c = 0; c < liste.Titres.size(); ++c) {
        // A title without a width of its own counts as 40 pixels; the layout wants millimetres,
        // hence the passage through report units.
        const double mm = RapportUnitsFromPixels(liste.Largeurs.value(c, 40)) / kReportUnitsPerMm;
        colonnes << TLayoutColumn{liste.Titres[c], QStringLiteral("[C%1]").arg(c), mm, false, c == 0};
    }
    d.Table(QString(), QString(), QStringLiteral("MasterDataSet"), colonnes, 7);
    d.ShadeRows();
    return SchoolOrBuiltInTemplate(kModeleListePreparation, d.Json());
}

TDocumentCompte DocumentListePreparation(TEcole &ecole, const TListePreparation &liste)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Rapport1");
    d.Modele = kModeleListePreparation;
    for (const QStringList &ligne : liste.Lignes) {
        // An empty row gives an empty name here instead of an index error, and then adds no
        // values.
        TNoeudDocumentCompte &n = d.AjouteEleve(ligne.value(0));
        // Each cell becomes a "name=value" text: the row 12, Léa, X gives C0=12, C1=Léa and C2=X,
        // which fill [C0], [C1] and [C2].
        for (qsizetype c = 0; c < ligne.size(); ++c)
            n.Valeurs << QStringLiteral("C%1=").arg(c) + ligne[c];
    }
    d.Variables << QStringLiteral("Lettre=") + liste.Lettre
                << QStringLiteral("AnneeScolaire=") + ecole.GetLibelleAnneeScolaire()
                << QStringLiteral("Nom=Liste de préparation")
                << QStringLiteral("NomEcole=") + GlobalParams.NOM_ECOLE;
    return d;
}

bool PrintPreparationList(TEcole &ecole, TRepasEleves *repas, TDateTime jour,
                          const TOptionsListePreparation &options, bool apercu, QString *message)
{
    // Stores the reason if the caller wants one and returns false, so each failure is a single
    // return.
    const auto dit = [message](const QString &texte) {
        if (message)
            *message = texte;
        return false;
    };
    if (message)
        message->clear();
    // Nowhere to print: nothing numbered either.
    if (!apercu && !ImprimanteInstallee())
        return dit(kAucuneImprimante);
    // Owns the rows loaded here until the function returns; `repas` is only a borrowed pointer, so
    // rows given by the caller are not freed.
    std::unique_ptr<TRepasDateDuJour> charges;
    if (!repas) {
        charges = std::make_unique<TRepasDateDuJour>(ecole.AnneeScolaire, jour, ecole.AnneePassee);
        repas = charges.get();
    }
    TListePreparation liste;
    try {
        // Numbering comes before the layout because the grid's columns depend on the list it
        // returns.
        liste = ConstruitListePreparation(ecole, *repas, *ecole.GetTypesRepas(), options);
    } catch (const Exception &e) {
        return dit(QStringLiteral("Les sandwichs n'ont pas pu être numérotés : %1").arg(e.Message()));
    }
    if (liste.Lignes.isEmpty())
        return dit(
            QStringLiteral("Aucun sandwich commandé pour ce jour et ce service : rien n'a été imprimé."));
    const TDocumentCompte document = DocumentListePreparation(ecole, liste);
    std::unique_ptr<TRapport2> rapport =
        RapportDocumentCompte(document, ModeleListePreparationNumerotee(liste));
    if (!rapport)
        return dit(QStringLiteral("La liste de préparation n'a pas pu être préparée."));
    const bool fait = apercu ? rapport->ShowReport() : rapport->Print();
    // The report's own error text comes first; the general sentence is used only when that text is
    // empty. On success `message` stays empty, as cleared at the start.
    if (!fait)
        return dit(rapport->Report().ErrorText().isEmpty()
                       ? QStringLiteral("La liste de préparation n'a pas été "
                                        "imprimée.")
                       : rapport->Report().ErrorText());
    return true;
}
