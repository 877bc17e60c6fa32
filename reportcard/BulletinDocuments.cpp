/*
 * Answers a built-in template for a document name by asking three families of layouts in turn,
 * then falling back to the generic report card. The fallback is open only to the first names of
 * the fixed list, so the order of that list decides which names get it.
 */
#include "reportcard/BulletinDocuments.h"

#include "model/evaluation/ModelesBulletinsIntegres.h"
#include "reportcard/ModelesCompetences.h"
#include "reportcard/ModelesDeliberation.h"
#include "reportcard/ModelesListes.h"

// Built once, on the first call, and returned by reference for the rest of the program. New names
// belong after the first twelve unless they are meant to answer the generic layout.
const QStringList &TFrmBulletinDocument::Noms()
{
    static const QStringList noms = {
        QStringLiteral("Bulletin1reAnneeDecembre"),
        QStringLiteral("Bulletin1reAnneeDecembre2017"),
        QStringLiteral("Bulletin2eAnneeDecembre"),
        QStringLiteral("Bulletin2eAnneeDecembre2017"),
        QStringLiteral("Bulletin2eSAnneeDecembre2017"),
        QStringLiteral("Bulletin1reAnneeJuin"),
        QStringLiteral("BulletinDiagnotiqueJuin"),
        QStringLiteral("BulModulaire_1erDegre"),
        QStringLiteral("BulModulaire_Standard"),
        QStringLiteral("AttestationGardiennage"),
        QStringLiteral("AttestationGardienPaix"),
        QStringLiteral("BulletinGenerique"),
        QStringLiteral("BulletinCommentaire"),
        QStringLiteral("CommentairesPeriode"),
        QStringLiteral("FeuilleDeRouteInformative"),
        QStringLiteral("RapportConseil"),
        QStringLiteral("RecapitulatifCommentaire"),
        QStringLiteral("RecapitulatifCompetence"),
        QStringLiteral("RecapitulatifCompetenceComplet"),
        QStringLiteral("CommentairesModules"),
        QStringLiteral("BulletinFullCompetence"),
        QStringLiteral("BulletinFullCompetencePart1"),
        QStringLiteral("BulletinFullCompetencePart2"),
        QStringLiteral("ListeEleveEchecAnnuel"),
        QStringLiteral("ListeEleveEchec70PourcentHeure"),
        QStringLiteral("RegistreDeliberation"),
        QStringLiteral("RegistreDeliberationOfficiel"),
        QStringLiteral("Palmares"),
        QStringLiteral("PalmaresColonne"),
        QStringLiteral("Tableau"),
        QStringLiteral("ListeProf"),
        QStringLiteral("Resultat"),
        QStringLiteral("ResultatMatricule"),
        QStringLiteral("NewPVDelibe"),
        QStringLiteral("NewPV2"),
        QStringLiteral("Annexe0"),
    };
    return noms;
}

// Cut by position: the twelfth name is BulletinGenerique and BulletinCommentaire is the first one
// left out. Inserting a name before them means changing the count too.
const QStringList &TFrmBulletinDocument::NomsDisponibles()
{
    // The print kinds 1 to 6 and the generic card.
    static const QStringList noms = Noms().mid(0, 12);
    return noms;
}

// An empty answer from a family means "not mine" and passes the name on, so the first family with
// a layout wins, even for one of the twelve generic names.
QByteArray TFrmBulletinDocument::Modele(const QString &nom)
{
    if (QByteArray m = ModeleDocumentDeliberation(nom); !m.isEmpty())
        return m;
    if (QByteArray m = ModeleListeDeliberation(nom); !m.isEmpty())
        return m;
    if (QByteArray m = ModeleBulletinCompetences(nom); !m.isEmpty())
        return m;
    return NomsDisponibles().contains(nom) ? ModeleBulletinGenerique(nom) : QByteArray();
}
