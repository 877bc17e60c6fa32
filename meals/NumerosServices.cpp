/*
 * Words meal service numbers for display, lists the services on offer, and keeps the service
 * number stored on each class code row. The class code functions work on one shared TClasses2:
 * detection adds the rows it lacks with service 0, the tree shows its rows as they stand, and
 * assignment changes the number on chosen rows. Both writers settle what they will write, then
 * demand the Repas write right, then save inside a TSaveTransaction. On an exception each puts the
 * rows in memory back by hand and throws again, so callers must expect exceptions as well as
 * returned messages.
 */
#include "meals/NumerosServices.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "meals/Class_RepasServices.h"
#include "model/school/Class_Classe2.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"

#include <QSet>

const QString kMsgNouveauxCodesClasses =
    QStringLiteral("Attention : de nouveaux codes classes ont été détectés.\r\nSi vous utilisez les services "
                   "dans la gestion de vos "
                   "repas, veuillez attribuer un service à ces nouveaux codes.");
const QString kMsgSelectionnerElement = QStringLiteral("Veuillez sélectionner un élément");
const QString kMsgRedemarrageBornes = QStringLiteral(
    "Le redémarrage des bornes est nécéssaires pour l'application des nouveaux services attribués");

namespace {

// Only 1 takes the French "er": 1 gives "1er service", 2 gives "2e service".
QString NumerosServicesEleves(int numero)
{
    return numero == 1 ? QStringLiteral("1er service")
                       : QString::number(numero) + QStringLiteral("e service");
}

} // namespace

QString LibelleServiceRepas(int numero, const TRepasServices &services)
{
    if (numero == kServiceAucun)
        return QStringLiteral("Aucun service attribué");
    if (numero == kServicePersonnel1)
        return QStringLiteral("Service du personnel N°1");
    if (numero == kServicePersonnel2)
        return QStringLiteral("Service du personnel N°2");
    // Must stay after the staff tests, because 8000 and 8002 also satisfy this range check. With
    // this order 8001 matches neither staff number, is caught here and gives an empty text.
    if (numero < 0 || numero >= kServicePersonnel1)
        return QString();
    if (const TRepasService *s = services.FindByNumero(numero))
        return s->LIBELLE;
    // Reached even when the school has service rows but none with this number: 3 then reads "3e
    // service", where ColonneServiceClasse would give an empty text.
    return NumerosServicesEleves(numero);
}

int ServiceRepasPersonnel(int numServicePersonnel)
{
    return numServicePersonnel == 2 ? kServicePersonnel2 : kServicePersonnel1;
}

// AttribueServiceClasses accepts exactly the numbers listed here, so adding or removing an entry
// also changes what can be saved.
QList<TChoixServiceRepas> ChoixServicesClasses(const TRepasServices &services)
{
    QList<TChoixServiceRepas> choix{{QStringLiteral("Aucun service attribué"), kServiceAucun}};
    if (services.Count() > 0) {
        for (int i = 0; i < services.Count(); ++i)
            choix.append({services.GetItem(i)->LIBELLE, services.GetItem(i)->NUMERO_SERVICE});
        return choix;
    }
    for (int n = 1; n <= kServicesSansTable; ++n)
        choix.append({NumerosServicesEleves(n), n});
    return choix;
}

QList<TChoixServiceRepas> ChoixServicesDocument(const TRepasServices &services, const QStringList &numeros)
{
    QList<TChoixServiceRepas> choix{{QStringLiteral("Aucun service attribué"), kServiceAucun},
                                    {QStringLiteral("Service du personnel N°1"), kServicePersonnel1},
                                    {QStringLiteral("Service du personnel N°2"), kServicePersonnel2}};
    if (services.Count() > 0) {
        for (int i = 0; i < services.Count(); ++i)
            choix.append({services.GetItem(i)->LIBELLE, services.GetItem(i)->NUMERO_SERVICE});
        return choix;
    }
    for (const QString &texte : numeros) {
        bool ok = false;
        const int n = texte.trimmed().toInt(&ok);
        if (!ok)
            continue;
        // The label is built from the trimmed text and the number from its conversion: " 3 " gives
        // "3e service" with 3.
        choix.append({texte.trimmed() == QLatin1String("1") ? QStringLiteral("1er service")
                                                            : texte.trimmed() + QStringLiteral("e service"),
                      n});
    }
    return choix;
}

QString ColonneServiceClasse(int numero, const TRepasServices &services)
{
    if (services.Count() > 0) {
        const TRepasService *s = services.FindByNumero(numero);
        return s ? s->LIBELLE : QString();
    }
    return QStringLiteral("Service n°") + QString::number(numero);
}

// ------------------------------------------------------------ class codes

bool ServicesClassesUtilises(const TClasses2 &classes2)
{
    for (int i = 0; i < classes2.Count(); ++i)
        if (classes2.GetItem(i)->NUM_SERVICE != 0)
            return true;
    return false;
}

QList<TNoeudServiceClasse> ArbreServicesClasses(TEcole &ecole, const TClasses2 &classes2,
                                                const TRepasServices &services)
{
    // Worked out once for the whole tree, before the nodes are built. With services 0, 0, 0 no
    // code is red; with 0, 2, 0 the first and third are.
    const bool utilises = ServicesClassesUtilises(classes2);
    const auto noeudCode = [&](TClasse2 *ligne) {
        TNoeudServiceClasse n;
        n.Texte = ligne->CODE_CLASSE;
        // The node points at the collection's own row, not a copy, so the tree must not be used
        // once that row is deleted.
        n.Ligne = ligne;
        n.Service = ColonneServiceClasse(ligne->NUM_SERVICE, services);
        n.Rouge = utilises && ligne->NUM_SERVICE == 0;
        return n;
    };
    QList<TNoeudServiceClasse> arbre;
    // With a single site the rows' IMPLANTATION is not looked at, so a row with an odd or empty
    // site code still shows.
    if (!ecole.IsMultiImplantation()) {
        for (int i = 0; i < classes2.Count(); ++i)
            arbre.append(noeudCode(classes2.GetItem(i)));
        return arbre;
    }
    TImplantationLines sites;
    ecole.GetListeImplantations(sites);
    for (const auto &[libelle, site] : sites) {
        TNoeudServiceClasse racine;
        racine.Texte = site->LIBELLE_COURT;
        // Both codes are trimmed so that padding blanks do not hide a row. Within a site the codes
        // keep the collection's order.
        for (int i = 0; i < classes2.Count(); ++i)
            if (classes2.GetItem(i)->IMPLANTATION.trimmed() == site->CODE_IMPLANTATION.trimmed())
                racine.Enfants.append(noeudCode(classes2.GetItem(i)));
        if (!racine.Enfants.isEmpty())
            arbre.append(racine);
    }
    return arbre;
}

TNouveauxCodesClasses DetecteNouveauxCodesClasses(TEcole &ecole, TClasses2 &classes2)
{
    TNouveauxCodesClasses resultat;
    const bool plusieursSites = ecole.IsMultiImplantation();
    QSet<QString> connus;
    // Filled only with several sites; with one site the check against this set is skipped, and a
    // class without a site code still gets its row.
    if (plusieursSites) {
        TImplantationLines sites;
        ecole.GetListeImplantations(sites);
        for (const auto &[libelle, site] : sites)
            connus.insert(site->CODE_IMPLANTATION.trimmed());
    }
    // What to create, by class code and site, once each, in the year's class order.
    QList<std::pair<QString, QString>> aCreer;
    QSet<QString> vus;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        const QString code = classe->ClasseCode.trimmed();
        const QString site = classe->CodeImplantation.trimmed();
        if (code.isEmpty())
            continue;
        // Tested before the duplicate check and for each class separately, so a code can be named
        // in SansSite for one class and still be created for another class on a known site.
        if (plusieursSites && !connus.contains(site)) {
            if (!resultat.SansSite.contains(code))
                resultat.SansSite.append(code);
            continue;
        }
        // The separator keeps different pairs apart: code "1A" on site "B" and code "1" on site
        // "AB" would otherwise both give "1AB".
        const QString cle = code + QLatin1Char('\x1f') + site;
        // Find sees the rows already in the collection; vus catches two classes of the year with
        // the same code and site, since new rows are added only after this loop.
        if (vus.contains(cle) || classes2.Find(code, site))
            continue;
        vus.insert(cle);
        aCreer.append({code, site});
    }
    // The right is demanded only when there is something to create, so a user without it can still
    // run the detection when no code is missing. It stands before the try block because nothing
    // has been added yet.
    if (!aCreer.isEmpty()) {
        ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Repas});
        QList<TClasse2 *> nouveaux;
        try {
            TSaveTransaction tx;
            tx.Track(classes2);
            for (const auto &[code, site] : aCreer) {
                auto *ligne = new TClasse2;
                ligne->CODE_CLASSE = code;
                ligne->IMPLANTATION = site;
                ligne->NUM_SERVICE = kServiceAucun;
                classes2.Add(ligne);
                nouveaux.append(ligne);
            }
            classes2.SaveKeepIds();
            tx.Commit();
        } catch (...) {
            // Nothing of the run stays, in the list or stored.
            for (TClasse2 *ligne : nouveaux) {
                // The transaction object is already destroyed when this handler runs, as it lives
                // in the try block. Each row leaves the collection before its deletion, so the
                // collection never keeps a pointer to freed memory.
                classes2.Remove(ligne);
                delete ligne;
            }
            throw;
        }
        // Filled after the commit, so the result names only rows that were really saved.
        for (const auto &[code, site] : aCreer)
            resultat.Crees.append(plusieursSites ? code + QStringLiteral(" (") + site + QLatin1Char(')')
                                                 : code);
    }
    QStringList messages;
    if (!resultat.Crees.isEmpty())
        messages << kMsgNouveauxCodesClasses;
    if (!resultat.SansSite.isEmpty())
        messages << QStringLiteral(
                        "Les classes suivantes n'ont pas d'implantation connue et n'ont pas reçu de code "
                        "pour les services : %1.\r\nCorrigez leur implantation dans la structure de "
                        "l'école, puis rouvrez cette fenêtre.")
                        .arg(resultat.SansSite.join(QStringLiteral(", ")));
    resultat.Message = messages.join(QStringLiteral("\r\n\r\n"));
    return resultat;
}

QString AttribueServiceClasses(TClasses2 &classes2, const QList<TClasse2 *> &lignes, int numero,
                               const TRepasServices &services)
{
    if (lignes.isEmpty())
        return kMsgSelectionnerElement;
    // Without service rows 20 is accepted and 21 refused; with rows numbered 1 and 2 only, 3 is
    // refused.
    bool offert = numero == kServiceAucun;
    for (const TChoixServiceRepas &c : ChoixServicesClasses(services))
        offert = offert || c.Numero == numero;
    if (!offert)
        return QStringLiteral(
                   "Le service n°%1 n'existe pas pour cette année : choisissez un service de la liste "
                   "ou ajoutez-le dans les paramètres des repas. Aucun service n'a été attribué.")
            .arg(numero);
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Repas});
    // The old numbers are read in a loop of their own, before the first change: a row given twice
    // is noted both times with its original number and gets it back after a failure.
    QList<std::pair<TClasse2 *, int>> avant;
    for (TClasse2 *ligne : lignes)
        avant.append({ligne, ligne->NUM_SERVICE});
    try {
        TSaveTransaction tx;
        tx.Track(classes2);
        for (TClasse2 *ligne : lignes) {
            ligne->NUM_SERVICE = numero;
            classes2.Add(ligne);
        }
        classes2.Save();
        tx.Commit();
    } catch (...) {
        // The rows show again what is stored.
        for (const auto &[ligne, ancien] : avant)
            ligne->NUM_SERVICE = ancien;
        throw;
    }
    return QString();
}
