/*
 * Builds the list of letters of a merge and fills the placeholders of one letter.
 * OrderedMergePupils turns identifiers into entries, a pupil coming twice when the second
 * responsable gets a letter too; FillPupilMergeFields then writes the values of one entry into the
 * field list, from the pupil's records, the class, its site and the global parameters. The same
 * list serves one pupil after another, so a value that is missing is written as empty text. The
 * competence texts come from a reader registered beforehand through SetCompetenceSubjectsSource.
 */
#include "documents/PupilMergeFields.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextLists.h"
#include "core/base/TextRoutines.h"
#include "documents/WordMerge.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

TCompetenceSubjectsSource &PupilFieldsCompetenceSource()
{
    // Empty until a reader is registered. As a local static it exists at its first use, whatever
    // the order in which other files initialise their own statics.
    static TCompetenceSubjectsSource source;
    return source;
}

QString PupilFieldsLanguage(const QString &code)
{
    static const QStringList codes = {"N", "A", "D", "E", "I", "R", "C", "B"};
    static const QStringList labels = {"Néerlandais", "Anglais", "Allemand", "Espagnol",
                                       "Italien",     "Russe",   "Chinois",  "Arabe"};
    // The two lists pair by position: "D" is third and so is "Allemand". A language added to one
    // needs its label at the same index in the other.
    return LookupValue(code.trimmed(), codes, labels);
}

QString PupilFieldsCountry2(const QString &code)
{
    static const QStringList codes = {"FR", "LU", "DE", "CH"};
    static const QStringList labels = {"FRANCE", "GRAND DUCHÉ DU LUXEMBOURG", "ALLEMAGNE", "SUISSE"};
    // The labels come first here, the reverse of LookupValue above. Both arguments have the same
    // type, so swapping them would compile without a word.
    return LookupValue2(labels, codes, code.trimmed());
}

QString PupilFieldsName(const QString &last, const QString &first)
{
    return CapitalizeName(last) + QLatin1Char(' ') + CapitalizeName(first);
}

} // namespace

std::vector<TMergeEntry> OrderedMergePupils(const TEcole &ecole, const QStringList &pupilIds,
                                            bool letterToParents, TDateTime today)
{
    std::vector<TMergeEntry> entries;
    for (const QString &line : pupilIds) {
        bool ok = false;
        // Text that is no whole number, an empty line included, sets ok to false and is passed
        // over like an unknown identifier.
        const int id = line.trimmed().toInt(&ok);
        TEleve *pupil = ok ? ecole.GetEleveById(id) : nullptr;
        if (!pupil)
            continue;
        // The entries borrow the pupils held by the school year, which must outlive them. Nothing
        // removes duplicates: an identifier given twice yields its letters twice.
        entries.push_back({pupil, false});
        if (letterToParents && pupil->GetAdresse().FLG_RESPONSABLE2_COURRIER == 1 &&
            !IsAdult(pupil->NAISSANCE_DATE, today))
            entries.push_back({pupil, true});
    }
    return entries;
}

QString CompetenceText(const QStringList &subjects)
{
    // Without this the introduction would print alone, followed by no subject.
    if (subjects.isEmpty())
        return {};
    return QStringLiteral("Compétences disciplinaires en ") + subjects.join(QStringLiteral(" - "));
}

void SetCompetenceSubjectsSource(TCompetenceSubjectsSource source)
{
    // Registering an empty function is allowed: FillPupilMergeFields tests it before the call and
    // the three texts are then blank.
    PupilFieldsCompetenceSource() = std::move(source);
}

void FillPupilMergeFields(QStringList &fields, TEleve &pupil, bool second, bool competences)
{
    // The names go through fromLatin1, so a placeholder has to stay within Latin-1. The values are
    // QString already and carry any character.
    const auto set = [&](const char *name, const QString &value) {
        SetFieldValue(fields, QString::fromLatin1(name), value);
    };
    const tAdresseEleve a = pupil.GetAdresse();
    const tInfoEleve info = pupil.GetInfo();
    const tEtudeEleve etude = pupil.GetEtude();
    const TDateTime today = Clock::Today();

    set("[NomEleve]", pupil.NOM);
    set("[PrenomEleve]", pupil.PRENOM);
    set("[NomPrenomEleve]", pupil.NOM + QLatin1Char(' ') + pupil.PRENOM);
    set("[AdresseEleve]", pupil.GetAdresseComplete());
    set("[CodePostalEleve]", a.CODE_POSTAL);
    set("[LocaliteEleve]", CapitalizeName(a.LOCALITE));
    set("[Pays]", a.LIBELLE_PAYS);
    set("[NationaliteEleve]", info.CODE_NATIONALITE);
    set("[NissEleve]", info.NISS);
    set("[TelephoneEleve]", info.TELEPHONE);
    set("[GSMEleve]", info.TELEPHONE);
    set("[Sexe]", info.SEXE_TYPE);
    set("[LieuNaissanceEleve]", info.LIEU_NAISSANCE);
    // A blank country adds nothing: "Liège ()" would be read as a mistake.
    const QString birthCountry = info.CODE_PAYS_NAIS.trimmed();
    set("[LieuPaysNaissanceEleve]",
        birthCountry.isEmpty() || birthCountry == u"BE"
            ? info.LIEU_NAISSANCE
            : info.LIEU_NAISSANCE + QStringLiteral(" (") + birthCountry + QLatin1Char(')'));
    set("[DateNaissanceEleve]", FormatDateLong(pupil.NAISSANCE_DATE));
    set("[OrientationEleve]", pupil.GetLibelleOfficielGrille());
    set("[DegreEleve]", etude.DEGRE);

    // Null for a pupil without a class. Each use below tests it and falls back on empty text, or
    // on type 0 for the kind of teaching.
    TClasse *classe = pupil.Classe;
    set("[AnneeEtudeEleve]",
        classe ? OrdinalYearLabel(etude.NIVEAU) + QStringLiteral(" année ") + classe->GetLibelleType()
               : QString());

    // The unnumbered responsable placeholders follow the addressee of the letter, so one model
    // serves both entries of a pupil. Those ending in 2 are set after this choice, from the second
    // responsable in either case.
    if (!second) {
        set("[NomResponsable]", PupilFieldsName(a.NomDestinataire, a.PrenomDestinataire));
        set("[AdresseResponsable]", pupil.GetAdresseResponsable1());
        set("[CodePostalResponsable]", a.CODE_POSTAL);
        set("[LocaliteResponsable]", CapitalizeName(a.LOCALITE));
        set("[PaysResponsable]", a.LIBELLE_PAYS);
        set("[TelephoneResponsable]", a.TEL_DOMICILE);
        set("[MailParent]", pupil.GetMail());
        set("[QualiteResponsable]", a.QUALITE_RESP);
    } else {
        set("[NomResponsable]", PupilFieldsName(a.RESPONSABLE2_NOM, a.RESPONSABLE2_PRENOM));
        set("[AdresseResponsable]", pupil.GetAdresseResponsable2());
        set("[CodePostalResponsable]", a.RESPONSABLE2_CODE_POSTAL);
        set("[LocaliteResponsable]", CapitalizeName(a.RESPONSABLE2_LOCALITE));
        set("[PaysResponsable]", PupilFieldsCountry2(a.RESPONSABLE2_CODE_PAYS));
        set("[TelephoneResponsable]", a.RESPONSABLE2_TELEPHONE1);
        set("[MailParent]", a.RESPONSABLE2_MAIL);
        set("[QualiteResponsable]", a.RESPONSABLE2_QUALITE);
    }
    set("[NomResponsable2]", PupilFieldsName(a.RESPONSABLE2_NOM, a.RESPONSABLE2_PRENOM));
    set("[AdresseResponsable2]", pupil.GetAdresseResponsable2());
    set("[CodePostalResponsable2]", a.RESPONSABLE2_CODE_POSTAL);
    set("[LocaliteResponsable2]", CapitalizeName(a.RESPONSABLE2_LOCALITE));
    set("[PaysResponsable2]", a.RESPONSABLE2_CODE_PAYS);
    set("[TelephoneResponsable2]", a.RESPONSABLE2_TELEPHONE1);
    set("[Telephone2Responsable2]", a.RESPONSABLE2_TELEPHONE2);
    set("[Telephone3Responsable2]", a.RESPONSABLE2_TELEPHONE3);
    set("[EmailResponsable2]", a.RESPONSABLE2_MAIL);
    set("[QualiteResponsable2]", a.RESPONSABLE2_QUALITE);
    set("[TelParentDomicile]", a.TEL_DOMICILE);
    set("[TelParentBureau]", a.TEL_BUREAU);

    set("[AgeEleve]", QString::number(pupil.GetAge()));
    set("[DateInscription]", FormatDateLong(etude.INSCRIPTION_DATE));
    set("[LMI]", PupilFieldsLanguage(etude.CODE_LANGUE));
    set("[LMII]", PupilFieldsLanguage(etude.CODE_LANGUE_2));
    set("[LMIII]", PupilFieldsLanguage(etude.CODE_LANGUE_3));
    set("[CodeLMI]", etude.CODE_LANGUE);
    set("[CodeLMII]", etude.CODE_LANGUE_2);
    set("[CodeLMIII]", etude.CODE_LANGUE_3);
    set("[Classe]", classe ? classe->GetLibelle() : QString());
    set("[SecteurPro]", etude.SECTEUR_PROFESS);
    set("[GroupePro]", etude.GROUPE_PROFESS);
    set("[Metier]", etude.METIER);
    set("[Phase]", etude.Phase);

    // One number gives two words. Type 3 prints "technique" and "qualification", type 4
    // "technique" and "transition"; 0, used without a class, leaves both empty.
    const int type = classe ? classe->TypeEnseignement : 0;
    set("[TypeEnseignement]", type == 1                ? QStringLiteral("général")
                              : type == 2              ? QStringLiteral("professionnel")
                              : type == 3 || type == 4 ? QStringLiteral("technique")
                                                       : QString());
    set("[TypeSection]", type == 1 || type == 4   ? QStringLiteral("transition")
                         : type == 2 || type == 3 ? QStringLiteral("qualification")
                                                  : QString());

    // The values below exist for some pupils only: each pupil sets them,
    // empty when he has none, so that the previous pupil's never show.
    TProfesseur *titulaire = classe ? pupil.GetTitulaire() : nullptr;
    set("[Titulaire]", titulaire ? titulaire->GetFullName() : QString());

    // The site can be missing even when there is a class, so it has its own null test.
    TImplantation *site = classe ? classe->GetImplantation() : nullptr;
    // Takes the member to read rather than its value, so that the null test stands in one place
    // and no field is touched without a site.
    const auto siteValue = [&](QString TImplantation::*field) { return site ? site->*field : QString(); };
    set("[LibelleImplantation]", siteValue(&TImplantation::LIBELLE_LONG));
    set("[AdresseImplantation]", siteValue(&TImplantation::ADRESSE));
    set("[CPImplantation]", siteValue(&TImplantation::CODE_POSTAL));
    set("[LocaliteImplantation]", siteValue(&TImplantation::LOCALITE));
    set("[TelImplantation]", siteValue(&TImplantation::TELEPHONE));
    set("[ResponsableImplantation]", siteValue(&TImplantation::RESPONSABLE));
    set("[LibelleEtablissementCooperant]", siteValue(&TImplantation::LIBELLE_ECOLE_COOPERANT));
    set("[AdresseEtablissementCooperant]", siteValue(&TImplantation::ADRESSE_EC));
    set("[CPEtablissementCooperant]", siteValue(&TImplantation::CODE_POSTAL_EC));
    set("[LocaliteEtablissementCooperant]", siteValue(&TImplantation::LOCALITE_EC));
    // 0 matches none of the three titles, which leaves the placeholder empty when there is no
    // site.
    const int titre = site ? site->RESPONSABLE_CODE_TITRE : 0;
    set("[TitreRespEtablissementCooperant]", titre == 1   ? QStringLiteral("M")
                                             : titre == 2 ? QStringLiteral("Mme")
                                             : titre == 3 ? QStringLiteral("Mlle")
                                                          : QString());
    set("[NomRespEtablissementCooperant]", siteValue(&TImplantation::RESPONSABLE));
    set("[PrenomEtablissementCooperant]", siteValue(&TImplantation::RESPONSABLE_PRENOM));

    set("[DateSortie]", pupil.FlgSortie ? FormatDateLong(pupil.DATE_SORTIE) : QString());

    // Declared before the test because the three placeholders are set whether or not the reader
    // runs; otherwise the previous pupil's subjects would stay in the list.
    QString mastered;
    QString partial;
    QString notMastered;
    const TCompetenceSubjectsSource &source = PupilFieldsCompetenceSource();
    if (competences && source) {
        // The reader leaves out both bounds, hence the shifts by one. With 70 for COMP_MAITR and
        // 50 for COMP_NMAIT, whole percentages from 71 to 100 are mastered, 50 to 70 partly
        // mastered and 0 to 49 not mastered: 101 lets 100 in and -1 lets 0 in.
        const double maitr = GlobalParams.COMP_MAITR;
        const double nmait = GlobalParams.COMP_NMAIT;
        mastered = CompetenceText(source(pupil, maitr, 101));
        partial = CompetenceText(source(pupil, nmait - 1, maitr + 1));
        notMastered = CompetenceText(source(pupil, -1, nmait));
        // Comes after the third read, since each of the three calls receives the pupil and may
        // need his report cards.
        pupil.ReleaseBulletins();
    }
    set("[CompetenceMaitrisee]", mastered);
    set("[CompetenceMaitriseePartiel]", partial);
    set("[CompetenceNonMaitrisee]", notMastered);

    set("[AnneeScolaire]", QString::number(pupil.AnneeScolaire) + QStringLiteral(" - ") +
                               QString::number(pupil.AnneeScolaire + 1));
    set("[DebutAnnee]", FormatDateLong(SchoolYearStartDate(today)));
    set("[FinAnnee]", FormatDateLong(SchoolYearEndDate(today)));
    set("[DateJour]", FormatDateLong(today));
    set("[LocaliteEcole]", CapitalizeName(GlobalParams.LOCA_ECOLE));
    set("[NomEcoleOfficiel]", GlobalParams.NOM_OFFIC);
    set("[CPEcole]", GlobalParams.CP_ECOLE);
    set("[NomDirEcole]", GlobalParams.DIR_NOM);
    set("[PrenomDirEcole]", GlobalParams.DIR_PRENOM);
    // The parameters' load already joins NUM_ECOLE to ADRS_ECOLE with ", ".
    set("[AdresseEcole]", GlobalParams.ADRS_ECOLE);
}
