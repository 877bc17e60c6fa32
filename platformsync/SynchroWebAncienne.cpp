/*
 * Sends the school's teachers, subjects, pupils, photos, attributions and points to the web
 * platform, one step after another. Each step writes a table into the same fichier.xml in the
 * engine's work folder, compresses it for the larger tables, uploads it and then asks the platform
 * to import it. Init must have supplied a school before Execute can do any work. Execute reports
 * through optional callbacks, and a step that fails with an Exception handled here does not stop
 * the next one. Because the steps share one file name, they have to run strictly in sequence.
 */
#include "platformsync/SynchroWebAncienne.h"

#include "core/Droits.h"
#include "core/base/Exception.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/FichiersWeb.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// Reused by each step, and within photos and points by each pupil or class, so a file must be
// uploaded before the next one is written.
const QString kSaFichier = QStringLiteral("fichier.xml");

// The four steps that send one table file.
struct SaEtapeTable
{
    // The constants below fill these fields by position; swapping two of the texts would still
    // compile. Etape is the number handed to the display callbacks.
    int Etape;
    const char *Table;
    const char *Titre;
    const char *Transfert;
    const char *Import;
    const char *NomImport;   // in the import failure's box
    const char *ErreurListe; // the writer failed
    bool ErreurEnBoite;      // else a memo line
    bool Compresse;
};

// Professeurs and matières go uncompressed and report a failed list in an error box; élèves and
// attributions are gzipped and report it as a memo line.
const SaEtapeTable kSaProfesseurs{EtapeWebProfesseurs,
                                  "professeurs",
                                  "Synchronisation des professeurs",
                                  "Transfert des professeurs vers la plateforme web",
                                  "Intégration des professeurs sur la plateforme web",
                                  "professeurs",
                                  "Une erreur s'est produite durant la création de la liste des professeurs",
                                  true,
                                  false};
const SaEtapeTable kSaMatieres{EtapeWebMatieres,
                               "matieres",
                               "Synchronisation des matières",
                               "Transfert des matières vers la plateforme web",
                               "Intégration des matières sur la plateforme web",
                               "matières",
                               "Une erreur s'est produite durant la création de la liste des matières",
                               true,
                               false};
const SaEtapeTable kSaEleves{EtapeWebEleves,
                             "eleves",
                             "Synchronisation des élèves",
                             "Transfert des élèves vers la plateforme web",
                             "Intégration des élèves sur la plateforme web",
                             "élèves",
                             "Une erreur s'est produite durant la création de la liste des élèves",
                             false,
                             true};
// The table name sent to the platform is singular here, unlike the other three.
const SaEtapeTable kSaAttributions{
    EtapeWebAttributions,
    "attribution",
    "Synchronisation des attributions",
    "Transfert des attributions vers la plateforme web",
    "Traitement des attributions sur la plateforme web",
    "attributions",
    "Une erreur s'est produite durant la création de la liste des attributions",
    false,
    true};

QString SaTexte(const char *texte)
{
    // The literals contain accents and are decoded as UTF-8; table names, plain ASCII, go through
    // fromLatin1 instead.
    return QString::fromUtf8(texte);
}

// The callbacks, each one safe to call when the window left it empty.
struct SaAffichage
{
    // Only a reference: the caller's callbacks must outlive this object, which holds for the local
    // one in Execute.
    const TAffichageWebAncien &a;

    // A missing callback means yes here, so a caller that offers no choice gets all the steps.
    bool Demandee(int etape) const { return !a.EtapeDemandee || a.EtapeDemandee(etape); }
    void Gras(int etape, bool gras) const
    {
        if (a.LibelleGras)
            a.LibelleGras(etape, gras);
    }
    void Coche(int etape) const
    {
        if (a.AfficheCoche)
            a.AfficheCoche(etape);
    }
    void CacheCase(int etape) const
    {
        if (a.CacheCaseACocher)
            a.CacheCaseACocher(etape);
    }
    void Etape(const QString &t) const
    {
        if (a.Etape)
            a.Etape(t);
    }
    void Progression(const QString &t) const
    {
        if (a.Progression)
            a.Progression(t);
    }
    void Global(int pas) const
    {
        if (a.AvanceGlobal)
            a.AvanceGlobal(pas);
    }
    void Process(int position, int maximum) const
    {
        if (a.Process)
            a.Process(position, maximum);
    }
    void Remise() const
    {
        if (a.RemiseProcess)
            a.RemiseProcess();
    }
    void Memo(const QString &ligne) const
    {
        if (a.LigneMemo)
            a.LigneMemo(ligne);
    }
    void Erreur(const QString &message) const
    {
        if (a.Erreur)
            a.Erreur(message);
    }
};

QString SaErreurTransfert(int status)
{
    return QStringLiteral("Une erreur s'est produite durant le transfert de vos informations vers le web "
                          "(Code Erreur : %1)")
        .arg(status);
}

QString SaErreurImport(const QString &nom, int status, const QString &reponse)
{
    // The platform's reply, or the exception text set by ImporteFichier, goes on a second line
    // under the code.
    return QStringLiteral(
               "Une erreur s'est produite durant le traitement des %1 sur le web (Code Erreur : %2)")
               .arg(nom)
               .arg(status) +
           QStringLiteral("\r\n") + reponse;
}

// Writes the file through `ecriture`; a writer's error is shown with its
// text and nothing is left behind to be sent.
bool SaEcrit(const SaAffichage &aff, const QString &chemin, const QString &table, const QString &action,
             const std::function<int(TFichierPlateforme &)> &ecriture, int &nombre)
{
    // Removes both forms left by an earlier step or pupil, so that a failure below cannot leave
    // old content to be uploaded.
    QFile::remove(chemin);
    QFile::remove(chemin + QStringLiteral(".gz"));
    try {
        TFichierPlateforme fichier(chemin, table, action);
        nombre = ecriture(fichier);
        // Ends the file before it is compressed or uploaded. It is inside the try, so an Exception
        // raised here also counts as a failed write.
        fichier.Termine();
        return true;
    } catch (const Exception &e) {
        // The TFichierPlateforme object has already been destroyed by stack unwinding at this
        // point, before the half-written file is removed.
        QFile::remove(chemin);
        aff.Erreur(QStringLiteral("L'erreur suivante s'est produite :\r\n") + e.Message());
        return false;
    }
}

// gzip into chemin + ".gz"; the path to send, empty after the error box.
QString SaCompresse(const SaAffichage &aff, const QString &chemin)
{
    // The empty result is the failure signal that callers test; the error has been shown by then,
    // so they stop without a second message.
    try {
        return CompresseFichierGzip(chemin);
    } catch (const Exception &e) {
        aff.Erreur(QStringLiteral("L'erreur suivante s'est produite :\r\n") + e.Message());
        return {};
    }
}

} // namespace

TSynchroWebAncienne::TSynchroWebAncienne(TFrmSynchronisationAutomatique &moteur) : m_moteur(moteur) {}

void TSynchroWebAncienne::Init(TEcole *ecole)
{
    // The school is kept as a plain pointer and must stay alive until Execute has finished. Null
    // is accepted here and refused by Execute.
    m_ecole = ecole;
    const QString base = QStringLiteral("https://") + m_moteur.WebUrl();
    m_adresseEnvoi = base + QStringLiteral("/xml/upload_handler.php");
    m_adresseImport = base + QStringLiteral("/xml/import_url_handler.php");
}

bool TSynchroWebAncienne::EnvoieFichier(const QString &chemin, int &status)
{
    // An Exception becomes a plain failure with status 0, so the user sees "(Code Erreur : 0)" and
    // the exception's own text is dropped.
    try {
        return EnvoieFichierWeb(m_moteur, chemin, status);
    } catch (const Exception &) {
        status = 0;
        return false;
    }
}

bool TSynchroWebAncienne::ImporteFichier(QString &reponse, int &status)
{
    try {
        return ImporteFichierWeb(m_moteur, reponse, status);
    } catch (const Exception &e) {
        // The exception text takes the place of the platform's reply, which lets the caller
        // display both kinds of failure the same way.
        reponse = e.Message();
        return false;
    }
}

void TSynchroWebAncienne::Execute(const TAffichageWebAncien &affichage)
{
    const SaAffichage aff{affichage};
    // The checks come before any file is touched. The first that raises an Exception shows its
    // message and ends the run, without the closing "Opération terminée".
    try {
        ExigeDroit({.Module = ModuleDroit::Lumeval});
        if (!m_ecole)
            throw Exception(QStringLiteral("Aucune année scolaire n'est ouverte."));
        if (m_moteur.WebUrl().isEmpty())
            throw Exception(
                QStringLiteral("La plateforme Web n'est pas configurée pour votre établissement."));
    } catch (const Exception &e) {
        aff.Erreur(e.Message());
        return;
    }
    TEcole &ecole = *m_ecole;
    const QString chemin = QDir(m_moteur.GetDossierSynchro()).filePath(kSaFichier);
    // Both totals belong to a single run; CompteurAttributions is not reset here and carries on
    // from its present value.
    m_nbPhotos = 0;
    m_nbPoints = 0;

    // Upload then import; each failure in its box. Without texts the step's
    // own title stays shown (photos).
    const auto envoieEtImporte = [&](const QString &fichier, const char *transfert, const char *import,
                                     const QString &nomImport, bool *envoye) {
        if (transfert)
            aff.Progression(SaTexte(transfert));
        int status = 0;
        const bool ok = EnvoieFichier(fichier, status);
        // Records the upload's result alone. With a false return, it tells the caller whether the
        // upload failed (false) or the import did (true), which the points step depends on.
        if (envoye)
            *envoye = ok;
        if (!ok) {
            aff.Erreur(SaErreurTransfert(status));
            return false;
        }
        if (import)
            aff.Progression(SaTexte(import));
        QString reponse;
        if (!ImporteFichier(reponse, status)) {
            aff.Erreur(SaErreurImport(nomImport, status, reponse));
            return false;
        }
        return true;
    };

    // Runs one table from start to finish. The label turns bold at the start and returns to normal
    // only on success, so a failed step stays bold and has no tick.
    const auto etapeTable = [&](const SaEtapeTable &e,
                                const std::function<int(TFichierPlateforme &)> &ecriture,
                                const std::function<void(int)> &totaux) {
        aff.Gras(e.Etape, true);
        aff.Progression(SaTexte(e.Titre));
        int nombre = 0;
        if (!SaEcrit(aff, chemin, QString::fromLatin1(e.Table), QStringLiteral("fullsync"), ecriture,
                     nombre)) {
            // SaEcrit has already shown the exception's text; this adds which list failed, in a
            // second box or in the memo.
            if (e.ErreurEnBoite)
                aff.Erreur(SaTexte(e.ErreurListe));
            else
                aff.Memo(SaTexte(e.ErreurListe));
            return false;
        }
        // The total is reported once the file is written, so it appears even when the upload then
        // fails.
        totaux(nombre);
        QString fichier = chemin;
        // The assignment happens only for compressed tables; otherwise fichier remains the XML
        // path. An empty path means that SaCompresse has already shown its error.
        if (e.Compresse && (fichier = SaCompresse(aff, chemin)).isEmpty())
            return false;
        if (!envoieEtImporte(fichier, e.Transfert, e.Import, SaTexte(e.NomImport), nullptr))
            return false;
        aff.CacheCase(e.Etape);
        aff.Gras(e.Etape, false);
        aff.Coche(e.Etape);
        return true;
    };

    const auto professeurs = [&] {
        etapeTable(
            kSaProfesseurs,
            [&](TFichierPlateforme &f) {
                return EcritProfesseursWeb(f, ecole, [&](const QString &, int position, int maximum) {
                    aff.Process(position, maximum);
                });
            },
            [&](int n) { aff.Memo(QStringLiteral("Total Prof : %1").arg(n)); });
    };
    const auto matieres = [&] {
        etapeTable(
            kSaMatieres, [&](TFichierPlateforme &f) { return EcritMatieresWeb(f, ecole); },
            [&](int n) { aff.Memo(QStringLiteral("Total Matieres : %1").arg(n)); });
    };
    const auto eleves = [&] {
        etapeTable(
            kSaEleves,
            [&](TFichierPlateforme &f) { return EcritElevesWeb(f, ecole, TFormeElevesWeb::Ancienne); },
            [&](int n) { aff.Memo(QStringLiteral("Total Eleve : %1").arg(n)); });
    };
    const auto attributions = [&] {
        const bool ok = etapeTable(
            kSaAttributions,
            [&](TFichierPlateforme &f) { return EcritAttributionsWeb(f, ecole, {}, CompteurAttributions); },
            [&](int n) {
                // Runs while the counter still has the number given to the writer; it is raised
                // only after the whole step.
                aff.Memo(QStringLiteral("Prof Num : %1").arg(CompteurAttributions));
                aff.Memo(QStringLiteral("Total Attribution : %1").arg(n));
            });
        // A failed step leaves the number alone, so the next attempt uses it again: a failure at 7
        // is retried with 7, and a success moves on to 8.
        if (ok)
            ++CompteurAttributions;
    };

    // One file a pupil; the first failure ends the step.
    const auto photos = [&] {
        aff.Progression(QStringLiteral("Synchronisation des photos d'élèves"));
        const int maximum = ecole.NbEleves;
        int position = 0;
        aff.Process(0, maximum);
        for (int c = 0; c < ecole.NbClasses(); ++c) {
            TClasse *classe = ecole.GetClasse(c);
            // A null class gives an empty loop. Pupils who are null or flagged FlgSortie are
            // skipped without advancing the bar.
            for (int i = 0; classe && i < classe->NbEleves(); ++i) {
                TEleve *eleve = classe->GetEleve(i);
                if (!eleve || eleve->FlgSortie)
                    continue;
                int nombre = 0;
                // The action is "update" and not "fullsync", since each file holds a single pupil
                // and not the whole table.
                if (!SaEcrit(
                        aff, chemin, QStringLiteral("eleves"), QStringLiteral("update"),
                        [&](TFichierPlateforme &f) {
                            EcritPhotoWeb(f, *eleve);
                            return 1;
                        },
                        nombre)) {
                    aff.Memo(QStringLiteral(
                                 "Une erreur s'est produite durant la création de la photo de l'élève ") +
                             eleve->GetNomPrenom() + QLatin1Char(' ') + QString::number(eleve->ELEVE_ID));
                    return;
                }
                bool envoye = false;
                const bool ok = envoieEtImporte(chemin, nullptr, nullptr, QStringLiteral("élèves"), &envoye);
                // Counts uploads, so a photo that was uploaded but whose import failed is included
                // in m_nbPhotos.
                if (envoye)
                    ++m_nbPhotos;
                // Leaves the step without the total line or the tick; photos already sent are not
                // taken back.
                if (!ok)
                    return;
                aff.Process(++position, maximum);
            }
        }
        aff.Memo(QStringLiteral("Total Photo : %1").arg(m_nbPhotos));
        aff.Coche(EtapeWebPhotos);
    };

    // One file a class. A class whose file the platform refused does not
    // hold back the next; a file that cannot be written, or an import the
    // platform refused, ends the step.
    const auto points = [&] {
        // The time is taken once, so all the class files are written with the same moment. A
        // non-zero Maintenant replaces the clock.
        const TDateTime maintenant =
            Maintenant.IsZero() ? TDateTime::FromDateTime(QDateTime::currentDateTime()) : Maintenant;
        const int classes = ecole.NbClasses();
        aff.Process(0, classes);
        bool toutEnvoye = true;
        for (int c = 0; c < classes; ++c) {
            TClasse *classe = ecole.GetClasse(c);
            if (!classe)
                continue;
            int nombre = 0;
            if (!SaEcrit(
                    aff, chemin, QStringLiteral("points"), QStringLiteral("fullsync"),
                    [&](TFichierPlateforme &f) { return EcritPointsClasseAncienWeb(f, *classe, maintenant); },
                    nombre)) {
                aff.Memo(
                    QStringLiteral("Une erreur s'est produite durant la création de la liste des points de "
                                   "la classe : ") +
                    classe->GetLibelle());
                return;
            }
            // Added before the upload, so the total counts points written to files, including
            // those of a class whose upload then failed.
            m_nbPoints += nombre;
            const QString fichier = SaCompresse(aff, chemin);
            if (fichier.isEmpty())
                return;
            bool envoye = false;
            if (!envoieEtImporte(fichier, "Transfert des points vers la plateforme web",
                                 "Traitement des points sur la plateforme web", QStringLiteral("points"),
                                 &envoye)) {
                // With ten classes, a failed upload for the third still lets the other seven go,
                // but the final tick is withheld. A failed import for the third ends the step
                // there, with no totals.
                if (envoye)
                    return;
                toutEnvoye = false;
            }
            // Uses the class index and not a count of files sent, so the bar also moves past null
            // classes that were skipped.
            aff.Process(c + 1, classes);
        }
        // This is the school's number of classes, including null ones and those whose upload
        // failed.
        aff.Memo(QStringLiteral("Total Classes : %1").arg(classes));
        aff.Memo(QStringLiteral("Total Points : %1").arg(m_nbPoints));
        if (toutEnvoye)
            aff.Coche(EtapeWebPoints);
    };

    // The position in this array is the step number passed to Demandee and CacheCase, so the order
    // must agree with the EtapeWeb constants used for the ticks and labels. An entry left empty
    // would throw when called.
    const std::function<void()> etapes[NbEtapesWebAncienne] = {professeurs, matieres,     eleves,
                                                               photos,      attributions, points};
    for (int n = 0; n < NbEtapesWebAncienne; ++n) {
        if (!aff.Demandee(n))
            continue;
        // Numbers the step by its place and not by how many were requested: if only photos is
        // asked for, it shows "Etape 4/6". The 6 is fixed text and must follow
        // NbEtapesWebAncienne.
        aff.Etape(QStringLiteral("Etape %1/6").arg(n + 1));
        etapes[n]();
        // Happens whether the step succeeded or failed, as does hiding the checkbox. Six requested
        // steps add up to 96; a step not requested adds nothing.
        aff.Global(16);
        aff.CacheCase(n);
    }
    // Clears what the last step left, including after the early returns in photos and points.
    QFile::remove(chemin);
    QFile::remove(chemin + QStringLiteral(".gz"));
    aff.Progression(QStringLiteral("Opération terminée"));
    aff.Remise();
}
