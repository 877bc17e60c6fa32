/*
 * Writes the tables that describe a school year to the platform and sends them, one table a step.
 * An Envoie function describes its step with StrEtape and hands the engine's EnvoieTable a lambda;
 * the lambda runs the matching Ecrit function, which fills the file record by record and returns
 * the success text. The data comes from the TEcole passed in, from GlobalParams, and for the
 * report-card models and the course periods from objects built on the spot. The files refer to one
 * another by identifier: an attribution names its teacher and subject by the same Id that the
 * teachers' and subjects' files carry, and a class report card names its model. The lambdas
 * capture by reference, so they are valid only while the Envoie call that made them is running.
 */
#include "platformsync/EnvoisStructure.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "fees/Class_Extraits.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/TeacherUserCode.h"
#include "model/student/Class_Eleve.h"
#include "organisation/AgentAnnuaire.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <memory>

namespace {

// The detail progress of an interactive engine; nothing otherwise.
std::function<void(int, int, const QString &)> StrProgression(TFrmSynchronisationAutomatique &moteur,
                                                              const QString &titre)
{
    // An empty function is the signal for no progress display: the writer tests it before calling,
    // so a silent run needs no separate path.
    if (!moteur.Interactif() || !moteur.OnProgression)
        return {};
    // The title is copied into the lambda, but the engine is held by reference, so the returned
    // function must not outlive it.
    return [&moteur, titre](int position, int maximum, const QString &element) {
        moteur.OnProgression(position, maximum, element, titre);
    };
}

// The three booleans follow one another and the compiler cannot tell them apart: year test,
// version test, then compression. For instance true, false, true, as the attributions pass, means
// the year is tested, the version is not, and the upload is compressed.
TEtapeEnvoi StrEtape(int module, const char *option, const char *fichier, const char *table, int code, bool annee,
                     bool version, bool compresse, const QString &texteEnvoi)
{
    TEtapeEnvoi e;
    e.Module = module;
    e.Option = QString::fromLatin1(option);
    e.Fichier = QString::fromLatin1(fichier);
    e.Table = QString::fromLatin1(table);
    e.CodeErreur = code;
    e.TestAnnee = annee;
    e.TestVersion = version;
    e.Compresse = compresse;
    e.TexteEnvoi = texteEnvoi;
    return e;
}

// Both branches of EcritImplantations write through here, so a real site and the one made from the
// parameters have the same fields in the same order.
void StrSite(TFichierPlateforme &f, const QString &id, const QString &court, const QString &adresse,
             const QString &cp, const QString &localite, const QString &tel, int civilite, const QString &nom,
             const QString &prenom, int type)
{
    f.DebutEnregistrement();
    f.Texte("id", id);
    f.Texte("libelle_court", court);
    f.Texte("adresse", adresse);
    f.Texte("cp", cp);
    f.Texte("localite", localite);
    f.Texte("telephone", tel);
    f.Entier("civilite", civilite);
    f.Texte("nom", nom);
    f.Texte("prenom", prenom);
    f.Entier("type_implantation", type);
    f.FinEnregistrement();
}

// A school's own switch: its PARAM row holds "1".
bool StrParamUn(const QString &code)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    // A missing row counts as off. Blanks around the value are ignored, so " 1 " is on, while "01"
    // or an empty value is off.
    return !q.Eof() && q.Fields(0).AsString().trimmed() == QLatin1String("1");
}

} // namespace

// ---------------------------------------------------------------- sites

QString EcritImplantations(TFichierPlateforme &f, TEcole &ecole)
{
    // The list may be null as well as empty, and both lead to the substitute site below. A list
    // whose sites are all obsolete still takes the first branch and writes no record.
    TImplantations *sites = ecole.Implantations.get();
    if (sites && sites->Count() > 0) {
        for (int i = 0; i < sites->Count(); ++i) {
            const TImplantation *s = sites->GetItem(i);
            if (s->OBSOLETE)
                continue;
            // The last argument is the site type: 2 when FLG_FONDAMENTAL is set, 1 otherwise. The
            // substitute site further down is always sent as type 1, with civility 0.
            StrSite(f, s->CODE_IMPLANTATION, s->LIBELLE_COURT, s->ADRESSE, s->CODE_POSTAL, s->LOCALITE,
                    s->TELEPHONE, s->DIRECTION_CIVILITE, s->DIRECTION_NOM, s->DIRECTION_PRENOM,
                    s->FLG_FONDAMENTAL ? 2 : 1);
        }
    } else {
        // A school without sites: one made of its own parameters, never stored.
        QString code = ecole.NbClasses() > 0 ? ecole.GetClasse(0)->CodeImplantation.trimmed() : QString();
        // "A" serves both when the school has no class and when the first class has a blank site
        // code, so the record never goes out without an identifier.
        if (code.isEmpty())
            code = QStringLiteral("A");
        const TQuioGlobalParams &p = GlobalParams;
        StrSite(f, code, p.NOM_ECOLE, p.ADRS_ECOLE, p.CP_ECOLE, p.LOCA_ECOLE, p.TEL_ECOLE, 0, p.DIR_NOM,
                p.DIR_PRENOM, 1);
    }
    return QStringLiteral("Implantations synchronisées");
}

bool EnvoieImplantations(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    return moteur.EnvoieTable(StrEtape(45, "implantation", "implantation.xml", "implantation", 762, true, true,
                                       false, QStringLiteral("Envoi de la liste des implantations")),
                              [&](TFichierPlateforme &f) { return EcritImplantations(f, ecole); });
}

// ---------------------------------------------------------------- teachers

QString EcritProfesseurs(TFichierPlateforme &f, TEcole &ecole,
                         const std::function<void(int, int, const QString &)> &progression)
{
    TProfesseurs *profs = ecole.GetProfesseurs();
    const int n = profs->Count();
    for (int i = 0; i < n; ++i) {
        TProfesseur *p = profs->GetItem(i);
        // The position counts from 0 and is reported before the teacher is written: with 3
        // teachers the calls carry 0, 1 and 2 out of 3. Trimming drops the joining blank when the
        // name or the first name is empty.
        if (progression)
            progression(i, n, QString(p->NOM + QLatin1Char(' ') + p->PRENOM).trimmed());
        // A login made only of blanks counts as missing. The code just assigned is kept in the
        // local variable, so the record below carries it in the same run.
        QString login = p->CODE_LOGIN.trimmed();
        if (login.isEmpty())
            login = AssignTeacherUserCode(p, *profs);
        f.DebutEnregistrement();
        f.Entier("idprofesseur", p->Id);
        f.Texte("nom", p->NOM);
        f.Texte("prenom", p->PRENOM);
        f.Texte("login", login);
        // From here on the file holds the password in clear, so the record's content must not be
        // copied into a log or an error text.
        f.Texte("password", MotDePasseProfesseurEnClair(*p));
        f.Texte("type", p->FLG_FONDAMENTAL ? QStringLiteral("9") : QStringLiteral("2"));
        f.Entier("civilite", p->CODE_TITRE);
        // Obsolete teachers are not skipped, as obsolete sites are, but sent with status 9. The
        // total in the success text therefore includes them.
        f.Texte("statut", p->OBSOLETE ? QStringLiteral("9") : QStringLiteral("1"));
        f.FinEnregistrement();
    }
    return QStringLiteral("%1 professeurs synchronisés").arg(n);
}

bool EnvoieProfesseurs(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    // Built before the call because the lambda below refers to it; it has to stay alive until
    // EnvoieTable returns.
    const auto prog = StrProgression(moteur, QStringLiteral("Création de la liste des professeurs"));
    return moteur.EnvoieTable(StrEtape(3, "professeurs", "professeurs.xml", "professeurs", 721, true, false, false,
                                       QStringLiteral("Envoi de la liste des professeurs")),
                              [&](TFichierPlateforme &f) { return EcritProfesseurs(f, ecole, prog); });
}

// ---------------------------------------------------------------- subjects

QString EcritMatieres(TFichierPlateforme &f, TEcole &ecole)
{
    TMatieres *matieres = ecole.GetMatieres();
    for (int i = 0; i < matieres->Count(); ++i) {
        const TMatiere *m = matieres->GetItem(i);
        f.DebutEnregistrement();
        f.Entier("idmatiere", m->Id);
        f.Texte("libelle", m->LIBELLE_OFFICIEL);
        f.Entier("code", m->CODE_OFFICIEL);
        f.FinEnregistrement();
    }
    return QStringLiteral("%1 matières synchronisées").arg(matieres->Count());
}

bool EnvoieMatieres(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    return moteur.EnvoieTable(StrEtape(6, "matieres", "matieres.xml", "matieres", 725, true, false, false,
                                       QStringLiteral("Envoi de la liste des matières")),
                              [&](TFichierPlateforme &f) { return EcritMatieres(f, ecole); });
}

// ---------------------------------------------------------------- attributions

QString EcritAttributions(TFichierPlateforme &f, TEcole &ecole)
{
    const TQuioGlobalParams &p = GlobalParams;
    // The comparison is strict: 2025 gives false and 2026 gives true, provided TYPE_PO is 0.
    const bool apres2025 = ecole.AnneeScolaire > 2025 && p.TYPE_PO == 0;
    const bool avecModules = p.BUL_MODULE || apres2025;
    // Stays null when no rule asks for modules, which spares the load; valeurModule tests for that
    // null before it searches.
    std::unique_ptr<TEleveMatiereModules> modules;
    if (avecModules)
        modules = std::make_unique<TEleveMatiereModules>(ecole.AnneeScolaire);
    const bool interrupteurA = StrParamUn(QStringLiteral("ATTR_EVAL"));
    const bool interrupteurB = StrParamUn(QStringLiteral("ATTR_EPREU"));
    // Loaded once for the year if either switch is on, and null otherwise. The traversal below
    // uses it without a null test, so each new use must stay under one of the two switches.
    std::unique_ptr<TEleveMatieresTypeEval> typesEval;
    if (interrupteurA || interrupteurB)
        typesEval = std::make_unique<TEleveMatieresTypeEval>(ecole.AnneeScolaire);

    // Gives the module field its text: a SEUIL of 50 becomes "50", and a pupil and subject without
    // an entry give "0". Only the program's own Exception turns into "Erreur"; any other type
    // passes through and ends the writing.
    const auto valeurModule = [&](int eleveId, int matiereId) -> QString {
        try {
            const TEleveMatiereModule *m = modules ? modules->Find(eleveId, matiereId) : nullptr;
            return QString::number(m ? m->SEUIL : 0);
        } catch (const Exception &) {
            // One lookup that fails leaves the rest of the file whole.
            return QStringLiteral("Erreur");
        }
    };

    // The traversal queries this object again for each teacher, so it must live until
    // ParcourtAttributions returns; the list filled here sets the order of the records.
    TProfesseursEffectifs effectifs(&ecole, ecole.GetMatieres());
    QList<QPair<QString, TProfesseur *>> profs;
    effectifs.GetListeProfesseurs(profs);
    ParcourtAttributions(effectifs, profs, [&](const TAttributionPlateforme &a) {
        TEleve *eleve = a.Eleve;
        const TMatiere *racine = a.Matiere;
        f.DebutEnregistrement();
        f.Entier("idprofesseur", a.Professeur->Id);
        f.Entier("ideleve", eleve->ELEVE_ID);
        f.Entier("idmatiere", racine->Id);
        // The tag is written in both cases, empty when the subject has no parent. When there is
        // one, idmatiere above holds the parent's Id and this field the taught subject's.
        f.Texte("idsousmatiere", a.SousMatiere ? QString::number(a.SousMatiere->Id) : QString());
        // The type is read on the parent when there is one, not on the sub-subject.
        if (racine->TYPE_MATIERE == 10)
            f.Texte("no_display_parent", QStringLiteral("1"));
        // This test does not depend on the previous one, so one record can hold the tag twice, the
        // fixed "1" first and the evaluation type after it.
        if (interrupteurA)
            f.Entier("no_display_parent", typesEval->GetTypeEvaluation(eleve->ELEVE_ID, racine->Id));
        if (interrupteurB) {
            // A pupil without a class gets level 0 and so no epreuve tag. Level 3 always gets it,
            // levels 1 and 2 never, and from level 4 on it takes a general course or a certifying
            // test. When the rule does not apply the tag is left out, not written empty.
            const int niveau = eleve->Classe ? eleve->Classe->Niveau : 0;
            if (niveau == 3 ||
                (niveau > 3 && (typesEval->IsCoursGeneral(eleve->ELEVE_ID, racine->Id) ||
                                typesEval->IsEpreuveCertificative(eleve->ELEVE_ID, racine->Id))))
                f.Texte("epreuve", QStringLiteral("9"));
        }
        // BUL_MODULE comes first and gives every pupil a value. Without it, the rule for years
        // after 2025 covers only the class whose code is exactly "1 D1 1C", blanks included. All
        // other records carry an empty module tag, so the field is present in each one.
        if (p.BUL_MODULE)
            f.Texte("module", valeurModule(eleve->ELEVE_ID, racine->Id));
        else if (apres2025 && eleve->CLASSE_CODE == QLatin1String("1 D1 1C"))
            f.Texte("module", valeurModule(eleve->ELEVE_ID, racine->Id));
        else
            f.Texte("module", QString());
        f.FinEnregistrement();
    });
    return QStringLiteral("Attributions synchronisées");
}

void ParcourtAttributions(TProfesseursEffectifs &effectifs, const QList<QPair<QString, TProfesseur *>> &profs,
                          const std::function<void(const TAttributionPlateforme &)> &parAttribution,
                          const std::function<void(int index)> &finProfesseur)
{
    for (int t = 0; t < profs.size(); ++t) {
        TProfesseur *prof = profs[t].second;
        // Declared inside the loop so that each teacher starts with empty lists and nothing is
        // carried over from the one before.
        QList<QPair<QString, TMatiere *>> sujets;
        QList<QList<TEleve *>> elevesParSujet;
        QList<QPair<QString, TMatiere *>> parents;
        // The results are tied together in two ways: the pupils of sujets[s] stand at the same
        // index s in elevesParSujet, whereas the parents are found by comparing the key string.
        // Reordering or filtering sujets alone would give pupils the wrong subject.
        effectifs.GetMatieresProfesseur(sujets, elevesParSujet, prof, parents);
        for (int s = 0; s < sujets.size(); ++s) {
            TMatiere *matiere = sujets[s].second;
            TMatiere *parent = nullptr;
            // The search runs to the end of the list, so if a key occurs twice the last entry
            // wins. No match leaves the parent null.
            for (const auto &pp : parents)
                if (pp.first == sujets[s].first)
                    parent = pp.second;
            // A subject listed as its own parent is treated as having none. So subject M under
            // parent P is reported as Matiere P with SousMatiere M, and a subject M alone as
            // Matiere M with a null SousMatiere.
            const bool sousMatiere = parent && parent != matiere;
            // value(s) gives an empty list when the index is out of range, so a subject without a
            // pupil list is passed over instead of failing.
            for (TEleve *eleve : elevesParSujet.value(s))
                parAttribution(
                    {prof, eleve, sousMatiere ? parent : matiere, sousMatiere ? matiere : nullptr});
        }
        // Called for each teacher, even one without subjects or pupils, with the position in profs
        // counted from 0. A caller can rely on it to close or count teachers.
        if (finProfesseur)
            finProfesseur(t);
    }
}

bool EnvoieAttributions(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    return moteur.EnvoieTable(StrEtape(5, "attributions", "attributions.xml", "attribution", 727, true, false, true,
                                       QStringLiteral("Envoi de la liste des attributions")),
                              [&](TFichierPlateforme &f) { return EcritAttributions(f, ecole); });
}

// ---------------------------------------------------------------- report-card models

QString EcritModelesBulletins(TFichierPlateforme &f, TModelesBulletins &modeles, bool changementPeriode)
{
    for (int i = 0; i < modeles.Count(); ++i) {
        TModeleBulletin *m = modeles.GetItem(i);
        if (m->OBSOLETE)
            continue;
        // There is one record per period, with the model's own fields repeated in each. A model
        // without periods therefore leaves no trace in the file.
        TModeleBulletinPeriodes *periodes = m->GetPeriodes();
        for (int j = 0; j < periodes->Count(); ++j) {
            const TModeleBulletinPeriode *p = periodes->GetItem(j);
            f.DebutEnregistrement();
            f.Entier("id_modele_bulletin", m->Id);
            f.Entier("type_bulletin", m->TYPE_TOTAL);
            f.Entier("num_periode", p->PERIODENUM);
            // A period type of 0, meaning none was set, goes out as 1; other values are sent
            // unchanged.
            f.Entier("type_periode", p->TYPE_PERIODE != 0 ? p->TYPE_PERIODE : 1);
            f.Texte("libelle_periode", p->LIBELLE);
            f.Texte("acronyme_periode", p->LIBELLE);
            f.Entier("type_cote_compo", p->TYPE_COTE_COMPORT);
            f.Drapeau("statut", p->IsOuvert());
            f.Drapeau("statut_parent", p->FLG_PARENT);
            f.Date("date_fin", p->DATE_FIN);
            f.FinEnregistrement();
        }
    }
    // The flag changes only this returned text. The records are the same, and all the models that
    // are not obsolete are sent again even if a single period was opened or closed.
    if (changementPeriode)
        return QStringLiteral("Ouverture / fermeture de périodes");
    // The number is that of the records written, hence of periods: two models with four periods
    // each give 8.
    return QStringLiteral("%1 modèles de bulletins synchronisés").arg(f.NombreEnregistrements());
}

bool EnvoieModelesBulletins(TFrmSynchronisationAutomatique &moteur, bool changementPeriode)
{
    return moteur.EnvoieTable(StrEtape(7, "modeles_bulletins", "modeles_bulletins.xml", "modele_bulletin", 728, true,
                                       false, false, QStringLiteral("Envoi des modèles de bulletins")),
                              [&](TFichierPlateforme &f) {
                                  // Read afresh: a period was perhaps just opened or closed.
                                  TModelesBulletins modeles;
                                  return EcritModelesBulletins(f, modeles, changementPeriode);
                              });
}

// ---------------------------------------------------------------- class report cards

QString EcritBulletinsClasses(TFichierPlateforme &f, TEcole &ecole)
{
    TClassesBulletins *definitions = ecole.GetClassesBulletins();
    for (int i = 0; i < definitions->Count(); ++i) {
        TClasseBulletin *d = definitions->GetItem(i);
        // A definition without a model has no identifier to refer to, and the record below reads
        // d->Modele->Id, so this test must stay ahead of it.
        if (!d->Modele)
            continue;
        TClasseBulletinPeriodes *periodes = d->GetPeriodes();
        for (int j = 0; j < periodes->Count(); ++j) {
            // The cast is not checked at run time: it holds only as long as the list returned by
            // GetPeriodes contains TClasseBulletinPeriode objects and nothing else.
            const auto *p = static_cast<const TClasseBulletinPeriode *>(periodes->Items[j]);
            f.DebutEnregistrement();
            f.Entier("id_bulletin_classe", d->Id);
            f.Entier("id_modele_bulletin", d->Modele->Id);
            f.Texte("code_classe", d->CODEETUDE);
            f.Texte("code_grille", d->CODEGRILLE);
            f.Entier("num_periode", p->PERIODENUM);
            f.Decimal("max_cote", p->COTE_TOTAL);
            f.Decimal("max_cote_compo", p->COTE_COMPOR);
            f.FinEnregistrement();
        }
    }
    // Counts records, one per period of each definition that has a model, not the definitions
    // themselves.
    return QStringLiteral("%1 bulletins classes synchronisés").arg(f.NombreEnregistrements());
}

bool EnvoieBulletinsClasses(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    return moteur.EnvoieTable(StrEtape(8, "bulletins_classes", "bulletins_classes.xml", "bulletin_classe", 729, true,
                                       false, false, QStringLiteral("Envoi de la liste des bulletins classes")),
                              [&](TFichierPlateforme &f) { return EcritBulletinsClasses(f, ecole); });
}

// ---------------------------------------------------------------- course periods

QString EcritPeriodesCours(TFichierPlateforme &f, int totalPeriodes)
{
    TPeriodeCours periodes;
    // Tested before the first record, so that a bad setting raises before anything is written.
    // With 8 hours defined, a total of 8 passes and 9 raises.
    if (totalPeriodes > periodes.Heures.size())
        throw Exception(QStringLiteral("%1 périodes de cours sont demandées mais seules %2 sont définies.")
                            .arg(totalPeriodes)
                            .arg(periodes.Heures.size()));
    // Period numbers start at 1 but the list at 0, so period 1 takes Heures.at(0). A total of 0
    // writes no record and still returns the success text.
    for (int i = 1; i <= totalPeriodes; ++i) {
        f.DebutEnregistrement();
        f.Entier("periode", i);
        f.Texte("heure", periodes.Heures.at(i - 1));
        f.FinEnregistrement();
    }
    return QStringLiteral("Périodes synchronisés");
}

bool EnvoiePeriodesCours(TFrmSynchronisationAutomatique &moteur)
{
    // The flags are the reverse of most steps here: the year is not tested, the version is. The
    // number of periods is read from GlobalParams when the writer runs, not when the step is
    // described.
    return moteur.EnvoieTable(StrEtape(20, "periode_cours", "periode_cours.xml", "periode_cours", 740, false, true,
                                       false, QStringLiteral("Envoi de la liste Envoi des périodes de cours")),
                              [&](TFichierPlateforme &f) { return EcritPeriodesCours(f, GlobalParams.TOTPERIODE); });
}

// ---------------------------------------------------------------- the school's parameters

QString EcritParametres(TFichierPlateforme &l, TFrmSynchronisationAutomatique &moteur)
{
    const TQuioGlobalParams &p = GlobalParams;
    // Writes one parameter as a record of its own, a name and a value. The optional last argument
    // is passed on for both lines, and only the two town parameters use it.
    const auto texte = [&](const char *nom, const QString &valeur, const char *apres = "") {
        l.DebutEnregistrement();
        l.TexteSuivi("parametre", QString::fromLatin1(nom), apres);
        l.TexteSuivi("valeur_parametre", valeur, apres);
        l.FinEnregistrement();
    };
    // Numbers go through the same conversion as the file's decimal values and not through the
    // system locale, so the form does not vary from one workstation to another.
    const auto decimal = [&](const char *nom, double v) { texte(nom, QString::fromLatin1(DecimalFichierPlateforme(v))); };
    const auto drapeau = [&](const char *nom, bool v) { texte(nom, v ? QStringLiteral("1") : QStringLiteral("0")); };
    const auto dateHeure = [](TDateTime t) {
        // Without an AM/PM mark, hh is the 24-hour form: five past one in the afternoon is written
        // 13:05:00.
        return t.ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };

    texte("nom_beneficiaire", p.REPA_ECOLE);
    texte("adresse_beneficiaire", p.REPA_ADRES);
    texte("cp_beneficiaire", p.REPA_CP);
    texte("ville_beneficiaire", p.REPA_LOCAL, " ");
    texte("iban", p.REPA_COMPT);
    texte("bic", p.REPA_BIC);
    decimal("seuil_alerte_repas", p.REPA_ALERT);
    decimal("decouvert_autorise", p.REPA_LIMIT);
    decimal("decouvert_autorise_f", p.REPA_LIMIF);
    if (p.REPAS_LMV == 0) {
        // No meal reservation on the platform: the name alone.
        l.DebutEnregistrement();
        l.Texte("parametre", QStringLiteral("time_max_repas"));
        l.FinEnregistrement();
    } else {
        // Here REPAS_LMV is not 0: the value 1 takes REPA_HEURF and any other value takes
        // REPA_HEURE.
        texte("time_max_repas", dateHeure(p.REPAS_LMV == 1 ? p.REPA_HEURF : p.REPA_HEURE));
    }
    texte("reserv_repas", QString::number(p.REPAS_LMV));
    // The sense is inverted: REP_MULRES set gives "0" for unique_repas, and unset gives "1". That
    // is why the drapeau helper is not used here.
    texte("unique_repas", p.REP_MULRES ? QStringLiteral("0") : QStringLiteral("1"));
    texte("code_nc", p.CODE_NC);
    drapeau("tc_nocote", p.TC_NO_NOTE);
    // SYNCH_EVAL is a date used as a switch: any date that is set sends "1", and a zero date sends
    // "0".
    drapeau("bulletin_evaluation", !p.SYNCH_EVAL.IsZero());
    drapeau("synch_cdc", p.SYNCH_CDC);
    drapeau("synchro_repas", p.SYNCH_REPA);
    drapeau("synchro_garderie", p.LMV_GARD);
    drapeau("synchro_frais", p.FLG_FRAIS);
    texte("nom_beneficiaire_frais", p.VIR_NOMECO);
    texte("adresse_beneficiaire_frais", p.VIR_ADRESS);
    texte("cp_beneficiaire_frais", p.VIR_CP);
    texte("ville_beneficiaire_frais", p.VIR_LOCALI, " ");
    texte("iban_frais", p.VIR_COMPTE);
    texte("bic_frais", p.VIR_BIC);
    drapeau("type_provision", p.FLG_PROVIS);
    // The amount follows the flag sent just before it: with FLG_PROVIS off it is "0", even if
    // PROV_FRAIS still holds a figure.
    texte("montant_provision",
          p.FLG_PROVIS ? QString::fromLatin1(DecimalFichierPlateforme(p.PROV_FRAIS)) : QStringLiteral("0"));
    // With both meals and fees off, the two date records are left out altogether and the account
    // extracts are not built.
    if (p.SYNCH_REPA || p.FLG_FRAIS) {
        TExtraits extraits(p.ANNEE);
        TDateTime dernier = extraits.GetDateDernierVirement();
        // When no transfer date is known the engine's server time stands in, so the records never
        // carry a zero date. Both parameters receive the same moment.
        if (dernier.IsZero())
            dernier = moteur.HeureServeur();
        texte("date_mouvement_repas", dateHeure(dernier));
        texte("date_mouvement_frais", dateHeure(dernier));
    }
    // There is no loop to follow, so two calls, 0 of 1 then 1 of 1, take the display from start to
    // finish once the records are written.
    if (moteur.Interactif() && moteur.OnProgression) {
        moteur.OnProgression(0, 1, QStringLiteral("Paramètre"), QStringLiteral("Création de la liste des paramètres"));
        moteur.OnProgression(1, 1, QStringLiteral("Paramètre"), QStringLiteral("Création de la liste des paramètres"));
    }
    return QStringLiteral("Paramètre synchronisés");
}

bool EnvoieParametres(TFrmSynchronisationAutomatique &moteur, TEcole &)
{
    // The engine is also passed to the writer, which needs its server time and its progress
    // callback. The school argument has no name because the values come from GlobalParams, not
    // from it.
    return moteur.EnvoieTable(StrEtape(19, "quio_param", "quio_param.xml", "quio_param", 739, false, true, false,
                                       QStringLiteral("Envoi de la liste des paramètre")),
                              [&](TFichierPlateforme &f) { return EcritParametres(f, moteur); });
}
