/*
 * Prints or previews the kitchen's documents of the day. PrintDayOrders picks a routine from
 * NumeroDoc: the list by class, the list by hour, the numbered preparation list or the grouped
 * orders. Apart from the preparation list, each one ends in ImprimeDocumentCommandeJour, which
 * takes the data, asks ModeleCommandeJour for the layout named in it, builds the report and runs
 * it. Failures come back as false with a text in the optional message.
 */
#include "kiosks/mealkiosk/ui/DocumentsCommandeJour.h"

#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "fees/ui/ImpressionCompte.h"
#include "kiosks/mealkiosk/CommandesJour.h"
#include "kiosks/mealkiosk/ui/ListePreparationNumerotee.h"
#include "meals/Class_RepasEleves.h"
#include "model/school/QUIOCLASSE.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinterInfo>

namespace {

// Holds the replacement printer test. The static lives inside the function, so it exists from the
// first call whatever the start-up order, and the returned reference lets SetImprimanteInstallee
// write to it.
std::function<bool()> &DocCmdJourTestImprimante()
{
    static std::function<bool()> test;
    return test;
}

// The school's name stays a bracketed field, so the layout itself holds no school's data.
TLetterhead DocCmdJourEntete()
{
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    ecole.Logo = false;
    return ecole;
}

// The list by class has three levels (class, meal, person): the table's
// rows become the persons (SubDetailDataSet) under a meal heading
// (DetailDataSet), as the orders overview's refectory list does.
QByteArray DocCmdJourTroisNiveaux(const QByteArray &json, double largeur, const QString &texteRepas)
{
    // Qt's JSON values are copies, so a change to a band doesn't reach the document by itself. The
    // band array goes back into the page, the page into the array and the array into the root
    // before the text is written again; leaving out one of these steps loses the change.
    QJsonObject racine = QJsonDocument::fromJson(json).object();
    QJsonArray pages = racine.value(QStringLiteral("pages")).toArray();
    QJsonObject page = pages.at(0).toObject();
    QJsonArray bandes = page.value(QStringLiteral("bands")).toArray();
    for (qsizetype i = 0; i < bandes.size(); ++i) {
        QJsonObject b = bandes.at(i).toObject();
        if (b.value(QStringLiteral("type")).toString() != QLatin1String("detailData"))
            continue;
        // The person band is retyped first and the meal heading is then inserted at the same
        // index, which pushes the persons down by one. With the detail band at index 2, the
        // heading ends at 2 and the persons at 3, so each meal is read before its people. The loop
        // stops there: only the first detail band is converted.
        b.insert(QStringLiteral("type"), QStringLiteral("subDetailData"));
        b.insert(QStringLiteral("name"), QStringLiteral("SubDetailData1"));
        b.insert(QStringLiteral("dataset"), QStringLiteral("SubDetailDataSet"));
        bandes.replace(i, b);
        const QJsonObject memo{{QStringLiteral("type"), QStringLiteral("memo")},
                               {QStringLiteral("name"), QStringLiteral("NomRepas")},
                               {QStringLiteral("x"), 0},
                               {QStringLiteral("y"), 0},
                               {QStringLiteral("width"), largeur},
                               {QStringLiteral("height"), 20},
                               {QStringLiteral("text"), texteRepas},
                               {QStringLiteral("font"),
                                QJsonObject{{QStringLiteral("family"), QStringLiteral("Liberation Sans")},
                                            {QStringLiteral("size"), 9.5},
                                            {QStringLiteral("bold"), true}}},
                               {QStringLiteral("valign"), QStringLiteral("center")}};
        const QJsonObject repas{{QStringLiteral("type"), QStringLiteral("detailData")},
                                {QStringLiteral("name"), QStringLiteral("DetailData1")},
                                {QStringLiteral("height"), 20},
                                {QStringLiteral("dataset"), QStringLiteral("DetailDataSet")},
                                {QStringLiteral("views"), QJsonArray{memo}}};
        bandes.insert(i, repas);
        break;
    }
    page.insert(QStringLiteral("bands"), bandes);
    pages.replace(0, page);
    racine.insert(QStringLiteral("pages"), pages);
    return QJsonDocument(racine).toJson(QJsonDocument::Compact);
}

const QString kDocCmdJourSousTitre = QStringLiteral("[Service] [DateDebut] [Restaurant]");

} // namespace

// Builds the layout in code, then hands it to SchoolOrBuiltInTemplate with its name. An unknown
// name returns empty before that call, so no stored layout is looked up for it. The bracketed
// names in the columns are fields and must match those of the document's data sets.
QByteArray ModeleCommandeJour(const QString &nom)
{
    const TLayoutColumn quantite{QStringLiteral("Quantité"), QStringLiteral("[Quantite]"), 22, false, true};
    const TLayoutColumn repas{QStringLiteral("Repas"), QStringLiteral("[REPAS]"), 110};
    const TLayoutColumn codes{QStringLiteral("Suppléments"), QStringLiteral("[Supplement]"), 40};
    const TLayoutColumn nomPrenom{QStringLiteral("Nom et prénom"), QStringLiteral("[NomPrenom]"), 70};
    const TLayoutColumn classe{QStringLiteral("Classe"), QStringLiteral("[Classe]"), 40};
    QByteArray modele;
    if (nom == QLatin1String("DocCommandeDuJour") || nom == QLatin1String("DocCommandeCode")) {
        TDocumentLayout d(nom, QStringLiteral("Commande du jour"));
        d.List(DocCmdJourEntete(), QStringLiteral("Année Scolaire [AnneeScolaire]"));
        d.Subtitle(kDocCmdJourSousTitre);
        QList<TLayoutColumn> colonnes{quantite, repas};
        if (nom == QLatin1String("DocCommandeCode"))
            colonnes << codes;
        d.Table(QString(), QString(), QStringLiteral("MasterDataSet"), colonnes, 8);
        d.ShadeRows();
        modele = d.Json();
    } else if (nom == QLatin1String("DocCommande3") || nom == QLatin1String("DocCommande4")) {
        TDocumentLayout d(nom, QStringLiteral("Commande du jour"));
        d.List(DocCmdJourEntete(), QStringLiteral("Année Scolaire [AnneeScolaire]"));
        d.Subtitle(kDocCmdJourSousTitre);
        // 3 reads by meal, 4 by person.
        const QList<TLayoutColumn> colonnes = nom == QLatin1String("DocCommande3")
                                                  ? QList<TLayoutColumn>{repas, codes, nomPrenom, classe}
                                                  : QList<TLayoutColumn>{nomPrenom, classe, repas, codes};
        d.Table(QString(), QString(), QStringLiteral("MasterDataSet"), colonnes, 7);
        d.ShadeRows();
        modele = d.Json();
    } else if (nom == QLatin1String("DocCommande5") || nom == QLatin1String("DocCommande6")) {
        TDocumentLayout d(nom, QStringLiteral("Commande du jour"));
        d.List(DocCmdJourEntete(), QStringLiteral("Année Scolaire [AnneeScolaire]"));
        d.Subtitle(kDocCmdJourSousTitre);
        QList<TLayoutColumn> colonnes{nomPrenom, classe};
        // 6 leaves a box to tick as each meal is handed over.
        if (nom == QLatin1String("DocCommande6"))
            colonnes << TLayoutColumn{QStringLiteral("Servi"), QString(), 20};
        // Here the meal is the group heading, read from the master set, and the persons are its
        // rows from the detail set. Quantity and supplements therefore print once per group and
        // not on each row.
        d.Table(QStringLiteral("MasterDataSet"), QStringLiteral("[Quantite] [REPAS] [Supplement]"),
                QStringLiteral("DetailDataSet"), colonnes, 7);
        modele = d.Json();
    } else if (nom == QLatin1String("DocCommande7")) {
        TDocumentLayout d(nom, QStringLiteral("Commande du jour par classe"));
        d.List(DocCmdJourEntete(), QStringLiteral("Année Scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("[DateDebut]"));
        d.Table(QStringLiteral("MasterDataSet"), QStringLiteral("[Classe] [Service]"),
                QStringLiteral("DetailDataSet"), {nomPrenom, classe}, 7);
        // The layout builder makes two levels here, class and person; the helper then adds the
        // meal level between them. It needs the finished JSON and the table's width, so it runs
        // after Table.
        modele = DocCmdJourTroisNiveaux(d.Json(), d.Width(), QStringLiteral("[Quantite] [REPAS]"));
    } else if (nom == QLatin1String("DocCommande8")) {
        TDocumentLayout d(nom, QStringLiteral("Commandes du jour par heure de réservation"));
        d.List(DocCmdJourEntete(), QStringLiteral("Année Scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("[DateDebut]"));
        d.Table(QString(), QString(), QStringLiteral("MasterDataSet"),
                {TLayoutColumn{QStringLiteral("Réservé le"), QStringLiteral("[Heure]"), 38}, repas, nomPrenom,
                 classe},
                7);
        d.ShadeRows();
        modele = d.Json();
    } else {
        return QByteArray();
    }
    return SchoolOrBuiltInTemplate(nom, modele);
}

// An empty function brings back the question to QPrinterInfo.
void SetImprimanteInstallee(std::function<bool()> test)
{
    DocCmdJourTestImprimante() = std::move(test);
}

bool ImprimanteInstallee()
{
    if (DocCmdJourTestImprimante())
        return DocCmdJourTestImprimante()();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

// The tests run from the cheapest to the dearest, and the first failure decides the message: no
// printer, a message carried by the document, no rows, a report that can't be built, then a failed
// run. The data is therefore never laid out when there is nothing to print.
bool ImprimeDocumentCommandeJour(const TDocumentCompte &document, bool apercu, QString *message)
{
    // Returns false so that each failure can be written as one return; a null message pointer just
    // loses the text.
    auto dit = [message](const QString &texte) {
        if (message)
            *message = texte;
        return false;
    };
    if (message)
        message->clear();
    // Only direct printing needs a printer; a preview goes on without one.
    if (!apercu && !ImprimanteInstallee())
        return dit(kAucuneImprimante);
    if (!document.Message.isEmpty())
        return dit(document.Message);
    if (document.Vide())
        return dit(QStringLiteral("Aucune commande pour ce jour : rien n'a été imprimé."));
    std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(document, ModeleCommandeJour(document.Modele));
    if (!rapport)
        return dit(QStringLiteral("Le document %1 n'a pas pu être préparé.").arg(document.Modele));
    const bool fait = apercu ? rapport->ShowReport() : rapport->Print();
    // The report's own error is preferred; the general sentence is used only when it gives none.
    if (!fait)
        return dit(rapport->Report().ErrorText().isEmpty()
                       ? QStringLiteral("Le document n'a pas été imprimé.")
                       : rapport->Report().ErrorText());
    return true;
}

bool PrintOrdersByClass(TCommandesJour &jour, bool apercu, QString *message)
{
    return ImprimeDocumentCommandeJour(jour.DocumentParClasse(), apercu, message);
}

bool PrintOrdersByHour(TCommandesJour &jour, int service, bool apercu, QString *message)
{
    return ImprimeDocumentCommandeJour(jour.DocumentParHeure(service), apercu, message);
}

// Checks the number before the printer, so a wrong setting is reported even on a machine without
// one. Both tests come before the switch, so no document is built for a call that can't succeed.
bool PrintDayOrders(TCommandesJour &jour, bool apercu, QString *message)
{
    if (message)
        message->clear();
    if (jour.NumeroDoc < kDocCommandeMin || jour.NumeroDoc > kDocCommandeMax) {
        if (message)
            *message = MessageNumeroDocInvalide(jour.NumeroDoc);
        return false;
    }
    if (!apercu && !ImprimanteInstallee()) {
        if (message)
            *message = kAucuneImprimante;
        return false;
    }
    switch (jour.NumeroDoc) {
    case 9:
        return PrintOrdersByClass(jour, apercu, message);
    case 10:
        return PrintOrdersByHour(jour, jour.PrintService, apercu, message);
    case 7:
    // Both numbers print the same list and differ only in the sort option, on for 8. The date is
    // PrintDate when it is set, otherwise the day of the orders.
    case 8: {
        TOptionsListePreparation options;
        options.Service = jour.PrintService;
        options.NbServices = jour.ServiceCount;
        options.SortPreparationList = jour.NumeroDoc == 8;
        const TDateTime date = jour.PrintDate.IsZero() ? jour.OrderDayDate() : jour.PrintDate;
        return PrintPreparationList(jour.Ecole(), jour.DayMeals(), date, options, apercu, message);
    }
    // Takes the remaining numbers of the allowed range; the test above has already refused those
    // outside it.
    default:
        return ImprimeDocumentCommandeJour(jour.DocumentCommande(), apercu, message);
    }
}
