/*
 * Writes the platform's tables from the school's data and carries out the HTTP exchanges with the
 * platform. The table functions walk the loaded lists and add one record per kept item to a file
 * that their caller has opened and has to finish with Termine; they return the number written. The
 * points functions load a pupil's bulletin, write its lines and release it, so that a whole class
 * need not stay in memory. The functions that contact the platform ask for the right first, then
 * judge success by the HTTP status, and for the import and the private API by the body too.
 */
#include "platformsync/FichiersWeb.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/HttpCalls.h"
#include "core/Secrets.h"
#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/TeacherUserCode.h"
#include "model/student/Class_Eleve.h"
#include "organisation/AgentAnnuaire.h"
#include "platform/TQuery.h"
#include "platformsync/EnvoisEleves.h"
#include "platformsync/EnvoisStructure.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <QHash>
#include <QSettings>

#include <charconv>
#include <cstdlib>

namespace {

void FwProgresse(const TProgressionWeb &p, const QString &detail, int position, int maximum)
{
    if (p)
        p(detail, position, maximum);
}

// A stored single-precision maximum in its shortest form (20, 12.5, 0.1),
// not the float's binary expansion.
double FwReel(float v)
{
    // 0.1f widened to double is 0.10000000149, which Decimal would print as 0,100000001490116.
    // to_chars gives the shortest text that reads back as the same float, "0.1", and the double
    // made from that text prints as 0,1.
    char tampon[32];
    // One byte is held back because to_chars writes no terminator and strtod needs one.
    const auto r = std::to_chars(tampon, tampon + sizeof tampon - 1, v);
    *r.ptr = '\0';
    return std::strtod(tampon, nullptr);
}

QString FwNomProfesseur(const TProfesseur &p)
{
    return QString(p.NOM + QLatin1Char(' ') + p.PRENOM).trimmed();
}

QString FwIdOuVide(const TProfesseur *p)
{
    return p ? QString::number(p->Id) : QString();
}

// What the pupils' file reads of INFO_ELEVE, for every pupil at once.
struct FwInfoEleve
{
    QString Login;
    QString MotDePasse; // as stored: deciphered only when written
    bool StatutLmv = false;
};

QHash<int, FwInfoEleve> FwLitInfosEleves()
{
    QHash<int, FwInfoEleve> infos;
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, CODE_LOGIN, MAIL_PASSWORD, FLG_STATUT_LMV FROM INFO_ELEVE"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        FwInfoEleve &i = infos[q.Fields(0).AsInteger()];
        i.Login = q.Fields(1).AsString().trimmed();
        i.MotDePasse = q.Fields(2).AsString();
        i.StatutLmv = q.Fields(3).AsString().trimmed() == QLatin1String("1");
    }
    return infos;
}

// The elements that depend on the model's calculation type. The older
// dialog's "other" kind has no max_cote_comportement: its reader of that
// generation takes four elements there.
void FwElementsModele(TFichierPlateforme &f, int typeTotal, const TBulletinEleveMatiere &ligne,
                      const TBulletinElevePeriode &periode, bool ancien)
{
    const double maximum = FwReel(periode.GetCoteTotale());
    // Takes the appreciation branch only for model type 12 and a class subject of type 1, unless
    // the subject itself is of type 6. A line without a class subject falls to the numeric
    // branches; a class subject of type 1 without its subject stays with the appreciation.
    const bool appreciation =
        typeTotal == 12 && ligne.MatiereClasse && ligne.MatiereClasse->TYPE_MATIERE == 1 &&
        !(ligne.MatiereClasse->Matiere && ligne.MatiereClasse->Matiere->TYPE_MATIERE == 6);
    if (appreciation) {
        f.Texte("type_cote", QStringLiteral("1"));
        f.Texte("max_cote", QStringLiteral("TB"));
        f.Texte("comportement", QString());
        f.Texte("type_comportement", QString());
        f.Texte("max_cote_comportement", QString());
    } else if (typeTotal == 12 || typeTotal == 11) {
        // Type 11, and what remains of type 12, send the line's third mark as comportement,
        // against the same maximum as the main mark.
        QString cote3;
        ligne.GetCote3Formatee(cote3);
        f.Texte("type_cote", QStringLiteral("0"));
        f.Decimal("max_cote", maximum);
        f.Texte("comportement", cote3);
        f.Texte("type_comportement", QStringLiteral("0"));
        f.Decimal("max_cote_comportement", maximum);
    } else {
        // Here max_cote comes after type_comportement, and the behaviour mark has its own maximum,
        // taken from the period. The order of elements differs from the branches above, so the
        // common lines cannot simply be merged.
        f.Texte("type_cote", QStringLiteral("0"));
        f.Texte("comportement", ligne.COTE_COMPORTEMENT);
        f.Texte("type_comportement", QStringLiteral("0"));
        f.Decimal("max_cote", maximum);
        if (!ancien)
            f.Decimal("max_cote_comportement", FwReel(periode.GetCoteComportementMax()));
    }
}

// Writes one line of one period as a complete record. The caller chooses the id and the date: a
// running number and the line's own change date for the modified points, 0 and one common time for
// the older form. The flag `ancien` matters only to FwElementsModele, whose elements go between
// cote and remarques.
void FwLignePoints(TFichierPlateforme &f, qint64 id, const TEleve &eleve, const TBulletinEleveMatiere &ligne,
                   const TBulletinElevePeriode &periode, int typeTotal, TDateTime date, bool ancien)
{
    QString cote;
    ligne.GetCoteFormatee(cote);
    f.DebutEnregistrement();
    f.Entier("id", id);
    f.Entier("ideleve", eleve.ELEVE_ID);
    // 0 stands for a line without a subject, so the element is not left empty.
    f.Entier("idmatiere",
             ligne.MatiereClasse && ligne.MatiereClasse->Matiere ? ligne.MatiereClasse->Matiere->Id : 0);
    f.Entier("periode", periode.PERIODE_NUM);
    f.Texte("cote", cote);
    FwElementsModele(f, typeTotal, ligne, periode, ancien);
    f.Texte("remarques", ligne.GetRemarques());
    f.DateHeure("date_cote", date);
    f.FinEnregistrement();
}

// conserve is the pupil whose bulletins the caller wants kept, recognised by address; with null,
// the bulletins are released whoever the pupil is.
void FwRelache(TEleve &eleve, const TEleve *conserve)
{
    if (&eleve != conserve)
        eleve.ReleaseBulletins();
}

QString FwReglage(const QString &nom)
{
    return QSettings().value(QStringLiteral("Deploiement/") + nom).toString().trimmed();
}

// Through the engine's runner, so that a window repaints while it waits.
void FwRequete(TFrmSynchronisationAutomatique &moteur, const std::function<void()> &requete)
{
    // The requests passed here fill local variables by reference and the callers read them at
    // once, so an Executeur must return only when the request has ended.
    if (moteur.Executeur)
        moteur.Executeur(requete);
    else
        requete();
}

bool FwStatut200(const QString &reponse)
{
    // A plain text search: the spaces around the equals sign count, and status_code="200" without
    // them is not recognised.
    return reponse.trimmed().contains(QStringLiteral("status_code = \"200\""));
}

} // namespace

// ---------------------------------------------------------------- tables

int EcritProfesseursWeb(TFichierPlateforme &f, TEcole &ecole, const TProgressionWeb &p)
{
    TProfesseurs *profs = ecole.GetProfesseurs();
    int actifs = 0;
    // Counts the teachers still active beforehand, for the progress maximum: three active out of
    // five report 0, 1, 2 of 3, then 3 of 3.
    for (int i = 0; i < profs->Count(); ++i)
        actifs += profs->GetItem(i)->OBSOLETE ? 0 : 1;
    int n = 0;
    for (int i = 0; i < profs->Count(); ++i) {
        TProfesseur *prof = profs->GetItem(i);
        if (prof->OBSOLETE)
            continue;
        // A teacher without a login gets one now, after the right is asked for and with the whole
        // list at hand. It has to happen before the record is written, since the login element
        // reads CODE_LOGIN again.
        if (prof->CODE_LOGIN.trimmed().isEmpty()) {
            ExigeDroit({.Module = ModuleDroit::Lumeval});
            AssignTeacherUserCode(prof, *profs);
        }
        f.DebutEnregistrement();
        f.Entier("idprofesseur", prof->Id);
        f.Texte("nom", prof->NOM);
        f.Texte("prenom", prof->PRENOM);
        f.Texte("login", prof->CODE_LOGIN.trimmed());
        f.Texte("password", MotDePasseProfesseurEnClair(*prof));
        f.Entier("civilite", prof->CODE_TITRE);
        f.FinEnregistrement();
        FwProgresse(p, FwNomProfesseur(*prof), n++, actifs);
    }
    FwProgresse(p, QString(), actifs, actifs);
    return n;
}

int EcritMatieresWeb(TFichierPlateforme &f, TEcole &ecole, const TProgressionWeb &p)
{
    TMatieres *matieres = ecole.GetMatieres();
    const int maximum = matieres->Count() - 1;
    for (int i = 0; i < matieres->Count(); ++i) {
        const TMatiere *m = matieres->GetItem(i);
        f.DebutEnregistrement();
        f.Entier("idmatiere", m->Id);
        f.Texte("libelle", m->LIBELLE_OFFICIEL);
        f.FinEnregistrement();
        FwProgresse(p, m->LIBELLE_OFFICIEL, i, maximum);
    }
    FwProgresse(p, QString(), maximum, maximum);
    return matieres->Count();
}

int EcritElevesWeb(TFichierPlateforme &f, TEcole &ecole, TFormeElevesWeb forme, const TProgressionWeb &p)
{
    const bool complete = forme == TFormeElevesWeb::Complete;
    const QHash<int, FwInfoEleve> infos = complete ? FwLitInfosEleves() : QHash<int, FwInfoEleve>();
    int total = 0;
    // Includes pupils who have left and are skipped below, so n may stop short of total; the last
    // progress call still goes to the end.
    for (int c = 0; c < ecole.NbClasses(); ++c)
        total += ecole.GetClasse(c)->NbEleves();
    int n = 0;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        const QString libelle = classe->GetLibelle();
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie)
                continue;
            f.DebutEnregistrement();
            f.Entier("ideleve", e->ELEVE_ID);
            f.Texte("nom", e->GetNomMajuscule());
            f.Texte("prenom", e->PRENOM);
            // Only M, in either case and with or without blanks around it, gives 1; an empty value
            // gives 2 like the others.
            f.Texte("sexe", e->GetInfo().SEXE_TYPE.trimmed().toUpper() == QLatin1String("M")
                                ? QStringLiteral("1")
                                : QStringLiteral("2"));
            f.Texte("classe", libelle);
            if (complete)
                f.Texte("idlogin", QString());
            f.Texte("picture", QString());
            f.Texte("bulletin", QString());
            f.Texte("idtitulaire", FwIdOuVide(e->GetTitulaire()));
            f.Texte("idcotitulaire", FwIdOuVide(e->GetCotitulaire()));
            if (complete) {
                // A pupil without an INFO_ELEVE row gets a default entry, with empty texts and
                // statut 0.
                const FwInfoEleve info = infos.value(e->ELEVE_ID);
                // Only a pupil with a password gets a login made (and stored).
                const QString login = info.Login.isEmpty() && !info.MotDePasse.trimmed().isEmpty()
                                          ? e->GetCodeLogin()
                                          : info.Login;
                f.Texte("code_classe", e->CLASSE_CODE);
                f.Texte("code_grille", e->GRILLE_CODE);
                f.Entier("niveau", classe->Niveau);
                f.Texte("login", login);
                f.Texte("password", Secrets::Decrypt(info.MotDePasse).trimmed());
                f.Texte("statut", info.StatutLmv ? QStringLiteral("1") : QStringLiteral("0"));
            }
            f.FinEnregistrement();
            FwProgresse(p, e->GetNomPrenom(), n++, total);
        }
    }
    FwProgresse(p, QString(), total, total);
    return n;
}

void EcritPhotoWeb(TFichierPlateforme &f, TEleve &eleve)
{
    // The engine's photo record is this generation's to the byte.
    EcritPhoto(f, eleve);
}

int EcritModelesBulletinsWeb(TFichierPlateforme &f, TModelesBulletins &modeles, const TProgressionWeb &p)
{
    const int maximum = modeles.Count();
    int n = 0;
    for (int i = 0; i < modeles.Count(); ++i) {
        TModeleBulletin *m = modeles.GetItem(i);
        if (m->OBSOLETE)
            continue;
        TModeleBulletinPeriodes *periodes = m->GetPeriodes();
        for (int j = 0; j < periodes->Count(); ++j) {
            const TModeleBulletinPeriode *per = periodes->GetItem(j);
            f.DebutEnregistrement();
            f.Entier("id_modele_bulletin", m->Id);
            f.Entier("type_bulletin", m->TYPE_TOTAL);
            f.Entier("num_periode", per->PERIODENUM);
            // A period type of 0 is sent as 1; other values go unchanged.
            f.Entier("type_periode", per->TYPE_PERIODE != 0 ? per->TYPE_PERIODE : 1);
            f.Texte("libelle_periode", per->LIBELLE);
            f.Texte("acronyme_periode", per->LIBELLE);
            f.Entier("type_cote_compo", per->TYPE_COTE_COMPORT);
            // This generation reads 0 as open to the teachers.
            f.Texte("statut", per->IsOuvert() ? QStringLiteral("0") : QStringLiteral("1"));
            f.Drapeau("statut_parent", per->FLG_PARENT);
            f.FinEnregistrement();
            ++n;
            // i is the model's index, so the position stays put across the periods of one model.
            FwProgresse(p, m->LIBELLE, i, maximum);
        }
    }
    FwProgresse(p, QString(), maximum, maximum);
    return n;
}

int EcritBulletinsClassesWeb(TFichierPlateforme &f, TEcole &ecole, const TProgressionWeb &p)
{
    TGrilles *grilles = ecole.Grilles.get();
    const int nombre = grilles ? grilles->Count() : 0;
    const int maximum = nombre - 1;
    int n = 0;
    for (int g = 0; g < nombre; ++g) {
        TGrille *grille = grilles->GetItem(g);
        TClasseBulletin *d = grille->GetClasseBulletin();
        if (!d)
            continue;
        TClasseBulletinPeriodes *periodes = d->GetPeriodes();
        for (int j = 0; j < periodes->Count(); ++j) {
            // The cast is not checked at run time, so this list must hold nothing but
            // TClasseBulletinPeriode objects.
            const auto *per = static_cast<const TClasseBulletinPeriode *>(periodes->Items[j]);
            f.DebutEnregistrement();
            f.Entier("id_bulletin_classe", d->Id);
            f.Texte("id_modele_bulletin", d->Modele ? QString::number(d->Modele->Id) : QString());
            f.Texte("code_classe", grille->ClasseCode);
            f.Texte("code_grille", grille->GrilleCode);
            f.Entier("num_periode", per->PERIODENUM);
            f.Decimal("max_cote", FwReel(per->COTE_TOTAL));
            f.Decimal("max_cote_compo", FwReel(per->COTE_COMPOR));
            f.FinEnregistrement();
            ++n;
        }
        FwProgresse(p, grille->ClasseCode + QLatin1Char(' ') + grille->GrilleCode, g, maximum);
    }
    FwProgresse(p, QString(), maximum, maximum);
    return n;
}

int EcritAttributionsWeb(TFichierPlateforme &f, TEcole &ecole, const TProgressionWeb &p, int compteurAncien)
{
    TProfesseursEffectifs effectifs(&ecole, ecole.GetMatieres());
    QList<QPair<QString, TProfesseur *>> profs;
    effectifs.GetListeProfesseurs(profs);
    const int maximum = int(profs.size());
    // The older dialog's rule, tested once before the walk.
    if (compteurAncien >= 0 && compteurAncien >= maximum) {
        // A negative compteurAncien turns the rule off. With 10 teachers, a value of 10 or more
        // writes nothing and 9 writes the whole table.
        FwProgresse(p, QString(), maximum, maximum);
        return 0;
    }
    int n = 0;
    // The first function writes one attribution, the second reports the teacher reached; t indexes
    // profs, so that list must not change during the walk.
    ParcourtAttributions(
        effectifs, profs,
        [&](const TAttributionPlateforme &a) {
            f.DebutEnregistrement();
            f.Entier("idprofesseur", a.Professeur->Id);
            f.Entier("ideleve", a.Eleve->ELEVE_ID);
            f.Entier("idmatiere", a.Matiere->Id);
            f.Texte("idsousmatiere", a.SousMatiere ? QString::number(a.SousMatiere->Id) : QString());
            f.FinEnregistrement();
            ++n;
        },
        [&](int t) { FwProgresse(p, FwNomProfesseur(*profs[t].second), t, maximum); });
    FwProgresse(p, QString(), maximum, maximum);
    return n;
}

// Writes, for the chosen pupils of the class, the lines whose change date lies between debut and
// fin. A pupil whose bulletin can be neither loaded nor made is passed over, so one failure does
// not stop the class.
int EcritPointsModifiesWeb(TFichierPlateforme &f, TClasse &classe, const QSet<int> &eleves, TDateTime debut,
                           TDateTime fin, TEleve *conserve)
{
    int n = 0;
    for (int i = 0; i < classe.NbEleves(); ++i) {
        TEleve *eleve = classe.GetEleve(i);
        if (!eleve || !eleves.contains(eleve->ELEVE_ID))
            continue;
        TBulletinEleve *bulletin = nullptr;
        try {
            // Two levels, because an exception thrown inside a catch block is not caught by the
            // handlers beside it: a failure of CreeBulletin, called from the inner handler,
            // reaches the outer one and only skips this pupil.
            try {
                bulletin = eleve->GetBulletin();
            } catch (const ENoBulletinEleve &) {
                if (eleve->FlgSortie)
                    continue;
                bulletin = eleve->CreeBulletin();
            }
        } catch (const Exception &) {
            FwRelache(*eleve, conserve);
            continue;
        }
        if (!bulletin) {
            FwRelache(*eleve, conserve);
            continue;
        }
        const TModeleBulletin *modele = bulletin->GetModeleBulletin();
        // Without a model the type is 0, which leads FwElementsModele to its last, numeric branch.
        const int typeTotal = modele ? modele->TYPE_TOTAL : 0;
        TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
        for (int pi = 0; pi < periodes->Count(); ++pi) {
            TBulletinElevePeriode *periode = periodes->GetItem(pi);
            TBulletinEleveMatieres *lignes = periode->GetMatieres();
            for (int j = 0; j < lignes->Count(); ++j) {
                const TBulletinEleveMatiere *ligne = lignes->GetItem(j);
                // Both limits are included: a line changed exactly at debut or at fin is sent.
                if (ligne->DATE_MODIF < debut || ligne->DATE_MODIF > fin)
                    continue;
                // n serves as the id, from 0 and across the pupils of this call, so it numbers the
                // records and identifies no stored line.
                FwLignePoints(f, n, *eleve, *ligne, *periode, typeTotal, ligne->DATE_MODIF, false);
                ++n;
            }
        }
        // Comes after the last use of the period and line pointers, which were reached through the
        // bulletin.
        FwRelache(*eleve, conserve);
    }
    return n;
}

// The older form sends the lines of each bulletin it can load, without a date filter: the records
// share the id 0 and the same date, maintenant. It never creates a bulletin, so a pupil without
// one is skipped, and it has no pupil to keep, so the bulletins are released in each case.
int EcritPointsClasseAncienWeb(TFichierPlateforme &f, TClasse &classe, TDateTime maintenant)
{
    int n = 0;
    for (int i = 0; i < classe.NbEleves(); ++i) {
        TEleve *eleve = classe.GetEleve(i);
        if (!eleve)
            continue;
        TBulletinEleve *bulletin = nullptr;
        try {
            bulletin = eleve->GetBulletin();
        } catch (const Exception &) {
            eleve->ReleaseBulletins();
            continue;
        }
        if (!bulletin) {
            eleve->ReleaseBulletins();
            continue;
        }
        const TModeleBulletin *modele = bulletin->GetModeleBulletin();
        const int typeTotal = modele ? modele->TYPE_TOTAL : 0;
        TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
        for (int pi = 0; pi < periodes->Count(); ++pi) {
            TBulletinElevePeriode *periode = periodes->GetItem(pi);
            TBulletinEleveMatieres *lignes = periode->GetMatieres();
            for (int j = 0; j < lignes->Count(); ++j) {
                FwLignePoints(f, 0, *eleve, *lignes->GetItem(j), *periode, typeTotal, maintenant, true);
                ++n;
            }
        }
        eleve->ReleaseBulletins();
    }
    return n;
}

// ---------------------------------------------------------------- transport

QString UrlApiWeb()
{
    QString url = FwReglage(QStringLiteral("UrlApiPlateforme"));
    // AppelApiWeb appends the script directly, so the script brings its own leading slash and one
    // kept here would double it. This runs before the empty test, so a setting made only of
    // slashes counts as not configured.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    if (url.isEmpty())
        return url;
    // The platform is reached over HTTPS only, whatever scheme was typed.
    if (url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        url = url.mid(7);
    if (!url.contains(QStringLiteral("://")))
        url = QStringLiteral("https://") + url;
    return url;
}

QString MessageUrlApiWebManquante()
{
    return QStringLiteral("L'adresse de l'API privée de la plateforme n'est pas configurée "
                          "(réglage de déploiement Deploiement/UrlApiPlateforme).");
}

QString CleEcoleWeb(TFrmSynchronisationAutomatique &moteur)
{
    return TFrmSynchronisationAutomatique::CleAcces(moteur.WebUrl());
}

bool EnvoieFichierWeb(TFrmSynchronisationAutomatique &moteur, const QString &chemin, int &status)
{
    ExigeDroit({.Module = ModuleDroit::Lumeval});
    // Reset first, so that the caller does not read a status left from an earlier call if
    // EnvoieFichier throws before setting it.
    status = 0;
    moteur.EnvoieFichier(chemin, status);
    return status == 200;
}

bool ImporteFichierWeb(TFrmSynchronisationAutomatique &moteur, QString &reponse, int &status)
{
    ExigeDroit({.Module = ModuleDroit::Lumeval});
    const QString acces = FwReglage(QStringLiteral("AccesImportPlateforme"));
    const QString passe = Secrets::Decrypt(FwReglage(QStringLiteral("PasseImportPlateforme")));
    const QByteArray corps = "accesskey=" + UrlEncodeElement(acces) + "&passkey=" + UrlEncodeElement(passe);
    const QString url =
        QStringLiteral("https://") + moteur.WebUrl() + QStringLiteral("/xml/import_url_handler.php");
    QByteArray octets;
    int code = 0;
    FwRequete(moteur, [&] { HttpPostForm(url, corps, octets, code); });
    // Status and response are given back on failure too, so the caller can show them; an answer
    // with code 200 still fails without the mark in its body.
    status = code;
    reponse = QString::fromUtf8(octets);
    return code == 200 && reponse.contains(QStringLiteral("status_code = \"200\""));
}

bool AppelApiWeb(TFrmSynchronisationAutomatique &moteur, const QString &script,
                 const QList<QPair<QString, QString>> &parametres, QString &reponse)
{
    ExigeDroit({.Module = ModuleDroit::Lumeval});
    const QString base = UrlApiWeb();
    if (base.isEmpty()) {
        // No request is made without an address: reponse then carries the message naming the
        // setting to fill in.
        reponse = MessageUrlApiWebManquante();
        return false;
    }
    QByteArray requete = "?accesskey=" + UrlEncodeElement(CleEcoleWeb(moteur));
    for (const auto &[nom, valeur] : parametres)
        requete += "&" + UrlEncodeElement(nom) + "=" + UrlEncodeElement(valeur);
    const QString url = base + script + QString::fromLatin1(requete);
    QByteArray octets;
    int code = 0;
    // The parameters travel in the address, so the form body is a single blank.
    FwRequete(moteur, [&] { HttpPostForm(url, QByteArrayLiteral(" "), octets, code); });
    reponse = QString::fromUtf8(octets);
    // The HTTP code is not handed back, so a failed connection and a refusal by the script both
    // come out as false, and only reponse can tell them apart.
    return code == 200 && FwStatut200(reponse);
}
