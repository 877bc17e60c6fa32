#include "organisation/OrganisationSchema.h"

#include "core/CoreSchema.h"
#include "core/DatabaseUpgrade.h"
#include "model/school/SchoolSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"

namespace {
QString OrgTexte(const char *text)
{
    return QString::fromLatin1(text);
}

void RegisterAttributionBook()
{
    const auto S = OrgTexte;
    SchemaModule m;
    m.name = S("projet-carnet-attribution");
    m.version = 1;
    m.enabled = [](TDatabase &db) { return ProjectSwitchedOn(db, QStringLiteral("PRJ_CARNET")); };
    m.tables.push_back({S("LISTE_FONCTIONS"),
                        {Int(S("FONCTION_ID"), true), Text(S("LIBELLE_OFFICIEL"), 100, true),
                         Int(S("PR_MATIERE_CLASSIFICATION_ID")), Int(S("PR_ANFOFI_NIVEAU_ID")),
                         Text(S("CODE_RTF"), 10), Text(S("CODE_RL10"), 10), Int(S("CODE_PRIMOWEB")),
                         Text(S("CODE_FONCTION"), 10), Text(S("CODE_IMMERSION"), 10), Int(S("TYPE_ENSEIGNEMENT")),
                         Int(S("NIVEAU_ENSEIGNEMENT")), Int(S("PERSONNEL_CATEGORIE_ID")),
                         Int(S("PERSONNEL_TYPE_ID"))},
                        {S("FONCTION_ID")},
                        {{S("TYPE_ENSEIGNEMENT")}}});
    m.tables.push_back({S("LISTE_ACCROCHE_COUR_FONCTION"),
                        {Int(S("ACCROCHE_COUR_FONCTION_ID"), true), Int(S("FONCTION_ID"), true),
                         Int(S("MATIERE_ID"), true)},
                        {S("ACCROCHE_COUR_FONCTION_ID")},
                        {{S("FONCTION_ID")}}});
    m.tables.push_back({S("PR_MATIERE"),
                        {Int(S("PR_MATIERE_ID"), true), Text(S("CODE_MATIERE_OFFICIEL"), 10, true),
                         Text(S("LIBELLE_OFFICIEL"), 150, true), Text(S("LIBELLE_COURT"), 100),
                         Int(S("FLG_LANGUE_MODERNE")), Int(S("FLG_COURS_PHILOSOPHIQUE")), Int(S("FLG_LABORATOIRE")),
                         Int(S("FLG_COURS_PERSO"))},
                        {S("PR_MATIERE_ID")},
                        {}});
    m.tables.push_back({S("PR_MATIERE_CADRE"),
                        {Int(S("PR_MATIERE_CADRE_ID"), true), Int(S("MATIERE_CADRE_OFFICIEL_ID"), true),
                         Text(S("LIBELLE_OFFICIEL"), 80, true), Text(S("LIBELLE_COURT"), 30)},
                        {S("PR_MATIERE_CADRE_ID")},
                        {}});
    m.tables.push_back({S("PR_MATIERE_OBG_OPTION"),
                        {Int(S("PR_MATIERE_OBG_OPTION_ID"), true), Int(S("CODE_OBG_OFFICIEL"), true),
                         Text(S("LIBELLE"), 150, true), Int(S("ANNEE_SCOLAIRE_DEBUT")), Int(S("ANNEE_SCOLAIRE_FIN"))},
                        {S("PR_MATIERE_OBG_OPTION_ID")},
                        {}});
    m.tables.push_back({S("WBE_CADRE_REFERENCE"),
                        {Int(S("WBE_CADRE_REFERENCE_ID"), true), Int(S("PR_MATIERE_ID"), true),
                         Int(S("PR_MATIERE_OBG_OPTION_ID")), Text(S("CODE_ANFOFI"), 20), Int(S("PR_ANFOFI_NIVEAU")),
                         Int(S("PR_MATIERE_CADRE_ID1"), true), Int(S("PR_MATIERE_CADRE_ID2")),
                         Int(S("PR_MATIERE_CADRE_ID3"))},
                        {S("WBE_CADRE_REFERENCE_ID")},
                        {{S("CODE_ANFOFI")}}});
    m.tables.push_back({S("WBE_CARNET_ATTRIBUTION"),
                        {Int(S("CARNET_ATTRIBUTION_ID"), true), Text(S("NUMERO_FASE"), 10, true),
                         Int(S("ANNEE_SCOLAIRE"), true), Int(S("PERSONNEL_ID"), true), Int(S("FONCTION_ID")),
                         Text(S("CODE_ANFOFI"), 20, true), Int(S("PR_MATIERE_ID"), true),
                         Int(S("PR_MATIERE_OBG_OPTION_ID")), Int(S("TYPE_STATUT")), Int(S("CHARGE_NUMERATEUR")),
                         Int(S("CHARGE_DENOMINATEUR"))},
                        {S("CARNET_ATTRIBUTION_ID")},
                        {}});
    m.seed = [](TDatabase &db) {
        for (const char *name : {"LISTE_FONCTIONS", "LISTE_ACCROCHE_COUR_FONCTION", "PR_MATIERE_OBG_OPTION",
                                 "WBE_CADRE_REFERENCE", "WBE_CARNET_ATTRIBUTION"})
            EnsureCounterRow(db, QString::fromLatin1(name));
        // The delivered official courses hold the keys below 10000.
        EnsureCounterRow(db, QStringLiteral("PR_MATIERE"), 9999);
    };
    Schema::Register(std::move(m));
}

void RegisterStaffProject()
{
    const auto S = OrgTexte;
    SchemaModule m;
    m.name = S("projet-personnel");
    m.version = 1;
    m.enabled = [](TDatabase &db) { return ProjectSwitchedOn(db, QStringLiteral("PRJ_PERSO")); };
    m.tables.push_back({S("LISTE_LOCALITE"),
                        {Int(S("LOCALITE_ID"), true), Text(S("LIBELLE_COMMUNE"), 100), Text(S("LIBELLE_LOCALITE"), 100),
                         Text(S("CODE_POSTAL"), 10), Int(S("TYPE_PROVINCE")), Int(S("TYPE_REGION")),
                         Int(S("PARENT_ID"))},
                        {S("LOCALITE_ID")},
                        {{S("CODE_POSTAL")}}});
    m.tables.push_back({S("LISTE_CENTRE_SANTE"),
                        {Int(S("CENTRE_SANTE_ID"), true), Text(S("NOM"), 100), Text(S("ADRESSE"), 150),
                         Int(S("LOCALITE_ID")), Text(S("EMAIL"), 100), Text(S("TELEPHONE"), 30)},
                        {S("CENTRE_SANTE_ID")},
                        {}});
    m.tables.push_back({S("LISTE_CODE_ETAT_CIVIL"),
                        {Int(S("ETAT_CIVIL_ID"), true), Int(S("CODE_ETAT_CIVIL")), Text(S("LIBELLE"), 50)},
                        {S("ETAT_CIVIL_ID")},
                        {}});
    m.seed = [](TDatabase &db) {
        for (const char *name : {"ListeLocaliteS", "CentreSante", "CodeEtatCivil"})
            EnsureCounterRow(db, QString::fromLatin1(name));
    };
    Schema::Register(std::move(m));
}

void RegisterAttributionClasses()
{
    const auto S = OrgTexte;
    SchemaModule m;
    m.name = S("organisation-attributions");
    m.version = 1;
    m.tables.push_back({S("ATTRIB_CLASSE"),
                        {Int(S("ATTRIB_CLASSE_ID"), true), Int(S("ANNEE_SCOLAIRE"), true), Text(S("CLASSE_CODE"), 10),
                         Text(S("SOUS_CLASSE"), 10), Text(S("GRILLE_CODE"), 10), Int(S("MATIERE_ID")),
                         Int(S("TYPE_MATIERE")), Int(S("TYPE_SOUS_MATIERE")), Int(S("CATEGORIE")),
                         Int(S("FLG_ENFANT_MATIERE"))},
                        {S("ATTRIB_CLASSE_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("CLASSE_CODE")}}});
    m.tables.push_back({S("ATTRIB_CLASSE_PROF"),
                        {Int(S("ATTRIB_CLASSE_PROF_ID"), true), Int(S("ATTRIB_CLASSE_ID"), true),
                         Int(S("PROFESSEUR_ID"), true)},
                        {S("ATTRIB_CLASSE_PROF_ID")},
                        {{S("ATTRIB_CLASSE_ID")}}});
    m.tables.push_back({S("ATTRIB_CLASSE_PROF_PART"),
                        {Int(S("ATTRIB_CLASSE_PROF_PART_ID"), true), Int(S("ATTRIB_CLASSE_PROF_ID"), true),
                         Text(S("LIBELLE"), 100)},
                        {S("ATTRIB_CLASSE_PROF_PART_ID")},
                        {{S("ATTRIB_CLASSE_PROF_ID")}}});
    m.tables.push_back({S("ATTRIB_CLASSE_PROF_PART_ELEVE"),
                        {Int(S("ATTRIB_CLASSE_PROF_PART_ELE_ID"), true), Int(S("ATTRIB_CLASSE_PROF_PART_ID"), true),
                         Int(S("ELEVE_ID"), true)},
                        {S("ATTRIB_CLASSE_PROF_PART_ELE_ID")},
                        {{S("ATTRIB_CLASSE_PROF_PART_ID")}}});
    m.seed = [](TDatabase &db) {
        for (const char *name :
             {"ATTRIB_CLASSE", "ATTRIB_CLASSE_PROF", "ATTRIB_CLASSE_PROF_PART", "ATTRIB_CLASSE_PROF_PART_ELEVE"})
            EnsureCounterRow(db, QString::fromLatin1(name));
    };
    Schema::Register(std::move(m));
}

// Always on: the time clock and the recap share it whatever the projects.
void RegisterPointageSchema()
{
    const auto S = OrgTexte;
    SchemaModule m;
    m.name = S("organisation-pointage");
    m.version = 1;
    m.tables.push_back({S("PERSONNEL_POINTEUSSE"),
                        {Int(S("PERSONNEL_POINTEUSE_ID"), true), Int(S("PERSONNEL_ID"), true),
                         DateTime(S("DATE_POINTAGE")), DateTime(S("TIME_DEBUT")), DateTime(S("TIME_FIN")),
                         Int(S("ANNEE_SCOLAIRE"), true)},
                        {S("PERSONNEL_POINTEUSE_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("DATE_POINTAGE")}}});
    // The counter is named with one S, the table with two.
    m.seed = [](TDatabase &db) { EnsureCounterRow(db, QStringLiteral("PERSONNEL_POINTEUSE")); };
    Schema::Register(std::move(m));
}
} // namespace

void RegisterOrganisationSchema()
{
    RegisterSchoolSchema();
    RegisterAttributionBook();
    RegisterStaffProject();
    RegisterAttributionClasses();
    RegisterPointageSchema();
}
