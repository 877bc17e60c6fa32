/*
 * Brings the grades entered on the platform back into the school's report cards. FetchPointsFile
 * uploads a command file, has it executed and downloads points.xml; ImportPointsFile then reads
 * that file record by record and compares it with the pupils' report cards. A value that is empty
 * locally is filled in and saved at once, while one that differs is only reported. Counters, texts
 * and table lines gather in one TComparaisonCotes, and CountCotes is called before and after to
 * show the effect. SetStatutSynchro is a separate request that neither of them makes.
 */
#include "platformsync/SynchroCotes.h"

#include "core/Droits.h"
#include "core/HttpCalls.h"
#include "core/base/Exception.h"
#include "core/base/MarkupRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/FichiersWeb.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <QDateTime>
#include <QDir>
#include <QXmlStreamReader>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// Used both as the name asked of the platform and as the local name in the synchronisation folder.
const QString kSyncCotesPoints = QStringLiteral("points.xml");

// Reads the application's default QSettings. A missing key gives an empty text, the same as a
// blank one, and callers test for that.
QString SyncCotesReglage(const QString &nom)
{
    return QSettings().value(QStringLiteral("Deploiement/") + nom).toString().trimmed();
}

// Through the engine's runner, so that a window repaints while it waits.
void SyncCotesRequete(TFrmSynchronisationAutomatique &moteur, const std::function<void()> &requete)
{
    // Whichever way it runs, the request must be finished on return: SetStatutSynchro reads the
    // answer and the code right after.
    if (moteur.Executeur)
        moteur.Executeur(requete);
    else
        requete();
}

// Replaces the file's previous content. A write shorter than the content counts as a failure, and
// so does a missing folder, since QFile doesn't create one.
bool SyncCotesEcrit(const QString &chemin, const QByteArray &contenu)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = f.write(contenu) == contenu.size();
    f.close();
    return ok;
}

// Stops the import with an exception that names the attribute. A missing attribute reads as empty
// text and is refused too; " 12 " gives 12, while "12.5" is refused.
int SyncCotesEntier(const QXmlStreamAttributes &e, const char *attribut)
{
    const QString texte = e.value(QString::fromLatin1(attribut)).toString().trimmed();
    bool ok = false;
    const int n = texte.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("Le fichier de points est incorrect : l'attribut %1 « %2 » n'est pas un nombre.")
                            .arg(QString::fromLatin1(attribut), texte));
    return n;
}

// The record and its line, for the comparison texts.
struct SyncCotesContexte
{
    // Both references belong to the caller, so the context lives no longer than the comparison of
    // one subject line.
    TComparaisonCotes &r;
    TLigneComparaison &ligne;
    QString professeurs, nom, libelle, officiel;
    // Raised when a value is sent to the database for this line, so that a line receiving a grade,
    // a remark and a behaviour counts as one new entry and not three.
    bool ecrite = false;

    // Only reports: neither value is changed. The icon is overwritten by each call, so the last
    // difference found on a line decides the one shown.
    void Difference(const QString &texte, const QString &local, const QString &web, int icone)
    {
        r.Differences << professeurs + QStringLiteral("->") + nom + QStringLiteral(" : ") + libelle + texte + local +
                             QStringLiteral("  Web=") + web;
        ligne.Icone = icone;
    }
    void Erreur(const QString &texte, const QString &web, const QString &message)
    {
        r.Differences << QStringLiteral("[ERREUR]  ") + professeurs + QStringLiteral("->") + nom + QStringLiteral(" : ") +
                             libelle + texte + web + QStringLiteral(" (") + message + QStringLiteral(")");
        ligne.Icone = IconeComparaison::Difference;
    }
};

// One value written on the line and saved at once; a refusal puts the value
// back and is reported.
bool SyncCotesEcritValeur(TBulletinEleveMatieres &lignes, TBulletinEleveMatiere &l,
                          const std::function<void()> &ecrit, const std::function<void()> &remet, QString &message)
{
    // Setter and save share the try block, since either may refuse the value. As each value is
    // saved separately, a refused remark doesn't undo the grade saved just before it. Only
    // Exception is caught; another type would leave the function without the value being put back.
    try {
        ecrit();
        lignes.Add(&l);
        lignes.Save();
        return true;
    } catch (const Exception &e) {
        remet();
        message = e.Message();
        return false;
    }
}

// Applies one rule to the values in turn: with both sides filled they are compared, with only the
// platform's filled it is written locally, and with the platform's empty nothing happens. Remarks
// are the exception: they are filled in but not compared. A refused write is reported and the next
// value is still handled.
void SyncCotesCompareLigne(TComparaisonCotes &r, TLigneComparaison &ligne, TBulletinEleveMatieres &lignes,
                           TBulletinEleveMatiere &l, int typeTotal, const QString &nom, const QString &cote,
                           const QString &comport, const QString &rem)
{
    // The braces follow the order of the context's members; moving a member there would shift
    // these values. The teachers and the official label are filled in just after.
    SyncCotesContexte c{r, ligne, {}, nom, l.GetLibelleMatiere(), {}};
    l.GetProfesseurs(c.professeurs);
    c.officiel = l.MatiereClasse && l.MatiereClasse->Matiere ? l.MatiereClasse->Matiere->LIBELLE_OFFICIEL : QString();
    ligne.Professeur = c.professeurs;
    QString message;

    QString local;
    l.GetCoteFormatee(local);
    if (!local.isEmpty() && !cote.isEmpty()) {
        // Compared as text, with only the platform's side put in capitals: "a" equals a local "A",
        // but "12.0" would differ from a local "12".
        if (local != cote.toUpper()) {
            c.Difference(QStringLiteral(" -> cote différente : QUIO="), local, cote, IconeComparaison::Difference);
            ++r.CotesDifferentes;
        }
    } else if (local.isEmpty() && !cote.isEmpty()) {
        c.ecrite = true;
        // Kept so that a refusal can put it back. The field is then assigned directly, without
        // SetCote, which may be the very call that refused.
        const QString avant = l.COTE;
        if (SyncCotesEcritValeur(lignes, l, [&] { l.SetCote(cote); }, [&] { l.COTE = avant; }, message))
            r.Ecrites << c.officiel + QStringLiteral(" (cote)");
        else
            c.Erreur(QStringLiteral(" -> cote matières="), cote, message);
    }

    // The XML reader has already resolved one level of entities; this decodes those still present
    // in the text itself. The emptiness test below is made on the decoded remark.
    const QString remWeb = DecodeXmlEntities(rem);
    // An existing local remark wins: the platform's is then neither written nor reported as
    // different.
    if (l.GetRemarques().isEmpty() && !remWeb.isEmpty()) {
        const QString avant = l.GetRemarques();
        if (SyncCotesEcritValeur(lignes, l, [&] { l.SetRemarques(remWeb); }, [&] { l.SetRemarques(avant); }, message))
            r.Ecrites << c.officiel + QStringLiteral(" (remarque)");
        else
            c.Erreur(QStringLiteral(" -> remarque="), remWeb, message);
    }

    // Without a class subject or its subject the types read as 0, so the test below needs no null
    // check.
    const int typeMatiereClasse = l.MatiereClasse ? l.MatiereClasse->TYPE_MATIERE : 0;
    const int typeMatiere = l.MatiereClasse && l.MatiereClasse->Matiere ? l.MatiereClasse->Matiere->TYPE_MATIERE : 0;
    // Says whether `comport` is an evaluation, held in COTE_3. TYPE_TOTAL 11 is enough; 12 needs a
    // class subject whose type isn't 1, or a subject of type 6. So 12 with types 1 and 2 gives
    // false, 12 with 1 and 6 gives true, and 12 with 3 and 2 gives true.
    const bool evaluation = (typeTotal == 12 && (typeMatiereClasse != 1 || typeMatiere == 6)) || typeTotal == 11;
    if (evaluation) {
        QString local3;
        l.GetCote3Formatee(local3);
        if (!local3.isEmpty() && !comport.isEmpty()) {
            if (local3 != comport.toUpper()) {
                c.Difference(QStringLiteral(" -> cote évaluation différente : QUIO="), local3, comport,
                             IconeComparaison::Evaluation);
                ++r.ComportementsDifferents;
            }
        } else if (local3.isEmpty() && !comport.isEmpty()) {
            c.ecrite = true;
            const QString avant = l.COTE_3;
            if (SyncCotesEcritValeur(lignes, l, [&] { l.SetCote3(comport); }, [&] { l.COTE_3 = avant; }, message))
                r.Ecrites << c.officiel + QStringLiteral(" (évaluation)");
            else
                c.Erreur(QStringLiteral(" -> évaluation ="), comport, message);
        }
    }

    // Also serves as the value to put back on a refusal. It is the raw field, not a formatted text
    // as for the two grades above.
    const QString comportement = l.COTE_COMPORTEMENT;
    // Under TYPE_TOTAL 11 or 12 an existing COTE_COMPORTEMENT isn't compared with the platform's
    // value.
    if (typeTotal != 11 && typeTotal != 12 && !comportement.isEmpty() && !comport.isEmpty()) {
        if (comportement != comport.toUpper()) {
            c.Difference(QStringLiteral(" -> comportement différent : QUIO="), comportement, comport,
                         IconeComparaison::Evaluation);
            ++r.ComportementsDifferents;
        }
    } else if (comportement.isEmpty() && !comport.isEmpty()) {
        c.ecrite = true;
        if (SyncCotesEcritValeur(lignes, l, [&] { l.SetCoteComportement(comport); },
                                 [&] { l.COTE_COMPORTEMENT = comportement; }, message))
            r.Ecrites << c.officiel + QStringLiteral(" (comportement)");
        else
            c.Erreur(QStringLiteral(" -> comportement="), comport, message);
    }

    // An icon still waiting here means neither a difference nor an error was met, so the line
    // shows as equal, even if a value was just filled in. An icon set by an earlier subject line
    // of the same record is kept.
    if (ligne.Icone == IconeComparaison::Attente)
        ligne.Icone = IconeComparaison::Egal;
    ++r.MatieresTraitees;
    if (c.ecrite)
        ++r.NouvellesEntrees;
}

} // namespace

// Fixed bytes without any parameter. They are plain ASCII, which keeps them valid under the
// declared ISO-8859-1; an accented character added here would have to be encoded that way.
QByteArray FichierCommandePoints()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                             "<database name=\"zedazad\">\r\n"
                             "<table>\r\n"
                             "<table_action>upload</table_action>\r\n"
                             "<table_name>points</table_name>\r\n"
                             "<table_version>V0100</table_version>\r\n"
                             "</table>\r\n"
                             "</database>\r\n");
}

// Carries on after a failed step and returns the messages collected, so one call can report
// several problems; an empty list means success. The right is checked first, before a file is
// moved or a request sent.
QStringList FetchPointsFile(TFrmSynchronisationAutomatique &moteur,
                            const std::function<void(const QString &)> &progression)
{
    ExigeDroit({.Module = ModuleDroit::Lumeval});
    const auto etape = [&](const QString &texte) {
        if (progression)
            progression(texte);
    };
    QStringList echecs;
    const QDir dossier(moteur.GetDossierSynchro());
    const QString points = dossier.filePath(kSyncCotesPoints);
    // Setting the old file aside keeps a failed download from leaving the previous grades in its
    // place, where they could be imported as new. If it can't be moved, that is reported and the
    // procedure goes on.
    if (QFile::exists(points) &&
        TFrmSynchronisationAutomatique::ArchiveFichier(points, QDateTime::currentDateTime()).isEmpty())
        echecs << QStringLiteral("L'ancien fichier de points n'a pas pu être mis de côté.");

    etape(QStringLiteral("Création du fichier de commande"));
    const QString commande = dossier.filePath(QStringLiteral("fichier.xml"));
    const bool commandeEcrite = SyncCotesEcrit(commande, FichierCommandePoints());
    if (!commandeEcrite)
        echecs << QStringLiteral("Le fichier de commande n'a pas pu être créé.");

    etape(QStringLiteral("Envoi du fichier de commande"));
    int status = 0;
    // Without a command file nothing is uploaded and the status stays 0, so the list then holds
    // two messages, the second one showing (0).
    if (commandeEcrite)
        moteur.EnvoieFichier(commande, status);
    if (status != 200)
        echecs << QStringLiteral("L'envoi du fichier de commande a échoué (%1).").arg(status);

    etape(QStringLiteral("Exécution du fichier de commande"));
    QString reponse;
    int code = 0;
    // Only the HTTP answer counts here: the handler's reply to a command file
    // says nothing of the download that follows.
    ImporteFichierWeb(moteur, reponse, code);
    if (code != 200)
        echecs << QStringLiteral("L'exécution du fichier de commande a échoué (%1).").arg(code);

    etape(QStringLiteral("Téléchargement du fichier de points"));
    // Tried whatever happened before: a failed upload or execution is already in the list but
    // doesn't stop the download.
    if (!moteur.TelechargeFichier(kSyncCotesPoints, points))
        echecs << QStringLiteral("Le téléchargement du fichier de points a échoué.");
    etape(QStringLiteral("fin de la procédure"));
    return echecs;
}

// The period comes from the subject lines and the year from the report card, hence the join. Rows
// whose COTE is empty or null aren't counted, as a null never satisfies the comparison.
int CountCotes(TDatabase &db, int anneeScolaire, int periode)
{
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE m JOIN BULLETIN_ELEVE b ON "
                               "m.BULLETINID = b.BULLETINID WHERE m.PERIODE_NUM = :iPeriode AND "
                               "b.ANNEESCOLAIRE = :iAnnee AND m.COTE <> ''"));
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

// Returns false when the platform refuses or doesn't answer as expected, but throws when the
// public address isn't configured, since no request can then be built.
bool SetStatutSynchro(TFrmSynchronisationAutomatique &moteur, const QString &action)
{
    QString adresse = SyncCotesReglage(QStringLiteral("AdressePubliquePlateforme"));
    if (adresse.isEmpty())
        throw Exception(QStringLiteral("L'adresse publique de la plateforme n'est pas configurée "
                                       "(réglage de déploiement AdressePubliquePlateforme)."));
    // A setting given without a scheme is completed with https; one that already has a scheme is
    // used as it stands.
    if (!adresse.contains(QStringLiteral("://")))
        adresse = QStringLiteral("https://") + adresse;
    const QString web = moteur.WebUrl();
    const qsizetype point = web.indexOf(QLatin1Char('.'));
    // The key is the part of the engine's web address before the first dot, and is empty when
    // there is none. Key and action are both encoded, so that a special character can't break the
    // query string.
    const QString cle = point < 0 ? QString() : web.left(point);
    const QString url = adresse + QStringLiteral("/api/private/statut-synchro.php?accesskey=") +
                        QString::fromLatin1(UrlEncodeElement(cle)) + QStringLiteral("&action=") +
                        QString::fromLatin1(UrlEncodeElement(action));
    QByteArray reponse;
    int code = 0;
    SyncCotesRequete(moteur, [&] { HttpPostForm(url, QByteArrayLiteral(" "), reponse, code); });
    // Both levels must agree: the HTTP code and the status written in the body. The body is
    // searched for this exact text, spaces around the equals sign included.
    return code == 200 && QString::fromUtf8(reponse).trimmed().contains(QStringLiteral("status_code = \"200\""));
}

// Values are saved as the file is read, with no transaction here around the whole: when a later
// record raises an exception, what earlier ones wrote stays. The file is streamed, so an XML error
// near its end shows up only after the records before it have been handled.
TComparaisonCotes ImportPointsFile(TEcole &ecole, TDatabase &db, const QString &chemin,
                                   const std::function<void(int, int)> &progression)
{
    ExigeDroit({.Module = ModuleDroit::Bulletins});
    QFile f(chemin);
    // A folder or a pipe is refused before the open, which would wait on a pipe.
    if (!QFileInfo(chemin).isFile() || !f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Le fichier %1 ne peut pas être ouvert.").arg(chemin));
    QXmlStreamReader xml(&f);
    // Moves past the declaration and any comments to the root element, which carries record_count.
    // A file without a root ends the loop at its end or on an error, and both are refused below.
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    if (xml.hasError() || !xml.isStartElement())
        throw Exception(QStringLiteral("Le fichier de points est incorrect : %1 (ligne %2).")
                            .arg(xml.hasError() ? xml.errorString() : QStringLiteral("document vide"))
                            .arg(xml.lineNumber()));
    TComparaisonCotes r;
    // Required, but used only for the statistics and the progress maximum; the loop follows the
    // records really present.
    const int total = SyncCotesEntier(xml.attributes(), "record_count");
    r.Statistiques << QStringLiteral("Nombre d'éléments en entrée: %1").arg(total);
    TMatieres *matieres = ecole.GetMatieres();
    int index = 0;
    while (xml.readNextStartElement()) {
        // Taken before the element is skipped, because the reader's attributes belong to the
        // current element. The skip passes over anything nested, so only direct children of the
        // root count as records.
        const QXmlStreamAttributes e = xml.attributes();
        xml.skipCurrentElement();
        ++index;
        ++r.Records;
        if (progression)
            progression(index, total);
        const int eleveId = SyncCotesEntier(e, "eleve");
        const int periode = SyncCotesEntier(e, "periode");
        const int matiereId = SyncCotesEntier(e, "matiere");
        // The first record fixes the period for the whole file. The count is taken here, before
        // this record can write anything, so that it shows the state before the import.
        if (r.Periode == 0) {
            r.Periode = periode;
            r.Statistiques << QStringLiteral("Récupération de la période: %1").arg(periode)
                           << QStringLiteral("Nombre de cotes dans QUIO : %1")
                                  .arg(CountCotes(db, ecole.AnneeScolaire, periode));
        }
        const QString cote = e.value(QStringLiteral("cote")).toString();
        const QString comport = e.value(QStringLiteral("comport")).toString();
        const QString rem = e.value(QStringLiteral("rem")).toString();
        TEleve *eleve = ecole.GetEleveById(eleveId);
        const TMatiere *matiere = matieres ? matieres->FindById(matiereId) : nullptr;
        const QString libelle =
            matiere ? matiere->LIBELLE_OFFICIEL : QStringLiteral("Matière inconnue (%1)").arg(matiereId);
        // A record with no grade, behaviour or remark is counted in Records but gets no table
        // line.
        if (cote.trimmed().isEmpty() && comport.trimmed().isEmpty() && rem.trimmed().isEmpty())
            continue;
        r.Lignes.push_back({});
        // The reference holds only until the next push_back; one line at most is added per record,
        // so it stays valid for the rest of this pass.
        TLigneComparaison &ligne = r.Lignes.back();
        ligne.Matiere = libelle;
        ligne.Cote = cote;
        ligne.Comportement = comport;
        ligne.Remarques = rem;
        // The line is kept so that the user sees what couldn't be placed, with the raw id as the
        // name and the reason in place of the remark.
        if (!eleve) {
            ligne.Eleve = e.value(QStringLiteral("eleve")).toString();
            ligne.Remarques = QStringLiteral("Eleve Inconnu");
            ligne.Icone = IconeComparaison::Inconnu;
            continue;
        }
        // Records of another period than the first one's are listed but not compared, as the
        // counts before and after concern a single period.
        if (periode != r.Periode) {
            ligne.Eleve = e.value(QStringLiteral("eleve")).toString();
            ligne.Remarques = QStringLiteral("Periode différente");
            ligne.Icone = IconeComparaison::Inconnu;
            continue;
        }
        TBulletinEleve *bulletin = nullptr;
        try {
            bulletin = eleve->GetBulletin();
        } catch (const ENoBulletinEleve &) {
            // A pupil without a report card gets one. It is then released and asked for again, so
            // that the rest works on what GetBulletin returns and not on the object just created.
            bulletin = eleve->CreeBulletin();
            eleve->ReleaseBulletins();
            bulletin = eleve->GetBulletin();
        }
        TBulletinElevePeriode *p = bulletin ? bulletin->GetPeriodes()->GetByNum(periode) : nullptr;
        if (!p) {
            ligne.Eleve = e.value(QStringLiteral("eleve")).toString();
            ligne.Remarques = QStringLiteral("Periode inconnue: %1").arg(periode);
            ligne.Icone = IconeComparaison::Inconnu;
            // Each way out after GetBulletin releases the report cards, so they don't pile up in
            // memory over a long file.
            eleve->ReleaseBulletins();
            continue;
        }
        ligne.Classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
        ligne.Eleve = eleve->GetNomPrenom();
        const TModeleBulletin *modele = bulletin->GetModeleBulletin();
        // Without a model the type is 0: `comport` is then handled as a behaviour and not as an
        // evaluation.
        const int typeTotal = modele ? modele->TYPE_TOTAL : 0;
        TBulletinEleveMatieres *lignes = p->GetMatieres();
        // Doesn't stop at the first match: if the period holds several lines of the subject, each
        // is compared and they share the one table line.
        for (int i = 0; i < lignes->Count(); ++i) {
            TBulletinEleveMatiere *l = lignes->GetItem(i);
            if (!l->MatiereClasse || !l->MatiereClasse->Matiere || l->MatiereClasse->Matiere->Id != matiereId)
                continue;
            SyncCotesCompareLigne(r, ligne, *lignes, *l, typeTotal, ligne.Eleve, cote, comport, rem);
        }
        ++r.ElevesTraites;
        // The report card, its period and its subject lines are not to be used past this point;
        // the next record fetches its own, even for the same pupil.
        eleve->ReleaseBulletins();
    }
    // The loop above ends the same way at the root's end and on broken XML, so this test is what
    // tells them apart.
    if (xml.hasError())
        throw Exception(QStringLiteral("Le fichier de points est incorrect : %1 (ligne %2).")
                            .arg(xml.errorString())
                            .arg(xml.lineNumber()));
    // May be lower than the announced number: 200 records of which 30 are blank give 170 lines.
    r.Statistiques << QStringLiteral("Nombre d'éléments dans le tableau: %1").arg(r.Lignes.size());
    r.Statistiques << QStringLiteral("Nouveau total de cotes dans QUIO : %1")
                          .arg(CountCotes(db, ecole.AnneeScolaire, r.Periode));
    // The totals come after the detailed differences in the same list. The remark total is a fixed
    // 0 because differing remarks aren't looked for.
    r.Differences << QStringLiteral("%1 cotes totales").arg(r.Records)
                  << QStringLiteral("%1 élèves traités").arg(r.ElevesTraites)
                  << QStringLiteral("%1 matières traités").arg(r.MatieresTraitees)
                  << QStringLiteral("%1 cote différentes").arg(r.CotesDifferentes)
                  << QStringLiteral("0 remarques différentes")
                  << QStringLiteral("%1 comportement différents").arg(r.ComportementsDifferents)
                  << QStringLiteral("%1 nouvelles entrées").arg(r.NouvellesEntrees);
    return r;
}
