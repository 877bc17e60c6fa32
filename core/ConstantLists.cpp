/*
 * Holds the fixed French wordings and codes that are looked up by position, so an entry's place in
 * its list is part of its meaning. Many lists open with an empty string, so that 0 gives a blank
 * and real entries start at 1; others have a real entry at 0, so check the first entry before
 * computing an index. Several lists go in pairs, a code in one and its label at the same position
 * in the other, and must be changed together. The gendered decision lists pass through
 * DecisionWording, which places a masculine and a feminine block at fixed distances. Inserting,
 * removing or sorting entries changes what a given number yields.
 */
#include "core/ConstantLists.h"

namespace {
// Entries 0-31 and 62 stay empty.
QStringList DecisionWording(const QStringList &masculine, const QStringList &feminine)
{
    // Parentheses select the constructor that creates this many empty strings, rather than one
    // that reserves room. The offset is 31, which gives 32 blanks at positions 0 to 31. The first
    // masculine wording therefore lands at 32, the offset plus decision 1.
    QStringList list(DecisionOffsetGarcon + 1);
    // Each block passed in below has 30 wordings, for decisions 1 to 30: masculine texts fill 32
    // to 61, the lone blank takes 62 and feminine texts fill 63 to 92. Decision 5 is thus at 31 +
    // 5 = 36 for a boy and 62 + 5 = 67 for a girl, the blank at 62 standing for a girl's decision
    // 0. With 31 masculine wordings, the blank would move to 63 and each feminine text would be
    // read one decision off.
    list << masculine << QString() << feminine;
    // The list ends up with 32 + 30 + 1 + 30 = 93 strings, so 92 is the last valid position.
    // Nothing here compares the lengths of the two blocks: a forgotten wording raises no error and
    // only shifts the texts after it.
    return list;
}
} // namespace

// Counts from 0 with no blank in front, so 0 already means postal mail and cannot stand for "not
// chosen".
const QStringList ModesEnvoi = {"Courrier", "Mail"};

// Counts from 0, from "Inscription" at 0 to "Activités" at 12. ModulesDroits names many of the
// same modules in another order and sometimes another spelling ("Bulletin" here, "Bulletins"
// there), so neither a position nor a text can be carried from one list to the other: "Repas" is 1
// here and 10 there.
const QStringList ModulesDocuments = {
    "Inscription", "Repas",        "Frais scolaire", "Absences",  "Discipline", "Signalétique", "Bulletin",
    "Stage",       "Bibliothèque", "Personnel",      "Garderies", "Lumeval",    "Activités"};

// The three free choices follow the two named ones, so "Autre1" is at 3 and "Autre3" at 5: the
// number in the text is two less than its position.
const QStringList OptionsRepas = {"", "Crudité", "Sauce", "Autre1", "Autre2", "Autre3"};

// The catch-all "Autre" sits at 3, in the middle of the list. Code that wants it cannot simply
// take the last entry, which is "Produit laitier" at 8.
const QStringList TypesProduitRepas = {"",           "Repas",      "Sandwich", "Autre",          "Boisson",
                                       "Confiserie", "Patisserie", "Fruit",    "Produit laitier"};

// Each title carries its masculine and feminine forms together, or one form that serves both, so
// no choice by sex is needed. The titles are in alphabetical order after the blank; a new one put
// in its alphabetical place would renumber those behind it. "Technicien/Technicienne en
// horticulture" closes the list at 8.
const QStringList QualificationsAgronomie = {
    "",
    "Agent/Agente technique de la nature et des forêts",
    "Assistant/Assistante aux métiers de la prévention de la sécurité",
    "Gestionnaire des ressources naturelles et forestières",
    "Ouvrier qualifié / Ouvrière qualifée en agriculture",
    "Ouvrier qualifié / Ouvrière qualifée en horticulture",
    "Technicien/Technicienne en agriculture",
    "Technicien/Technicienne en agroéquipement",
    "Technicien/Technicienne en horticulture"};

// The blank at 0 makes the position equal to the rank: 1 gives "1re" and 10 gives "10e". The first
// ordinal is feminine, so it suits words such as "année" but not a masculine noun.
const QStringList Ordinaux10 = {"", "1re", "2e", "3e", "4e", "5e", "6e", "7e", "8e", "9e", "10e"};

// Agrees with Ordinaux10 from 0 to 10 and adds rank 11. A rank that may reach 11 has to use this
// list, since 11 is past the end of the shorter one.
const QStringList Ordinaux11 = {"", "1re", "2e", "3e", "4e", "5e", "6e", "7e", "8e", "9e", "10e", "11e"};

// Shares its positions, 0 to 8, with CoursPhilosophiques. The letters are not all initials: "J" at
// 4 goes with "Israélite" and "D" at 8 with "CPC", so a code cannot be derived from the label and
// has to be found by position.
const QStringList CodesCoursPhilosophiques = {"", "M", "C", "I", "J", "O", "P", "E", "D"};

// Labels for CodesCoursPhilosophiques. To go from code to label, find the code's position there
// and read the same position here: "O" is at 5, which gives "Orthodoxe". A course added to one
// list needs an entry at the same place in the other.
const QStringList CoursPhilosophiques = {"",          "Morale",     "Catholique", "Islamique", "Israélite",
                                         "Orthodoxe", "Protestant", "E.P.A.",     "CPC"};

// Shares its positions, 0 to 8, with Langues. Three languages begin with the same letter, so only
// one can use it: "A" at 2 is "Anglais", while "Allemand" has "D" at 3 and "Arabe" has "B" at 8.
const QStringList CodesLangues = {"", "N", "A", "D", "E", "I", "R", "C", "B"};

// Labels for CodesLangues, in the same order. Sorting these names for display must be done on a
// copy, or the letters would point at other languages: "E" at 4 has to keep meeting "Espagnol".
const QStringList Langues = {"",        "Néerlandais", "Anglais", "Allemand", "Espagnol",
                             "Italien", "Russe",       "Chinois", "Arabe"};

// Counts from 0 with no blank, so the first connection type is also what an unset 0 would select.
const QStringList TypesConnexionGsm = {"DAU-9P", "DLR-3", "InfraRouge"};

// The sentence stops at its colon, leaving the forms of teaching to be added after it. Position 0
// is blank, so a decision without restriction can use the same lookup and print nothing.
const QStringList PhrasesRestriction = {
    "", "est admis dans la classe supérieure sauf pour le(s) forme(s) d'enseignement suivante(s):",
    "est admis dans la classe supérieure sauf pour le(s) forme(s) d'enseignement suivante(s):"};

// Position 0 holds a visible word here instead of the blank used in many other lists, so an unset
// type is displayed as "indéfini". Testing the text for emptiness does not detect it.
const QStringList TypesMembreJury = {"indéfini", "Extérieur", "Professeur"};

// Has 28 codes, from 0 to 27. The first 27 are those of CodesGrilleOrdinaires in the same order,
// and "FORME 3" comes last, so a position up to 26 means the same grid in both lists. A code added
// to only one of them anywhere but at its end would break this. In the codes themselves, years 1
// and 2 go with D1, 3 and 4 with D2, and 5 to 7 with D3.
const QStringList CodesGrilleHistorique = {
    "1 D1 1C",   "1 D1 2C",   "1 D1 2S",   "1 D1 1D",   "1 D1 2D",   "1 D1 2DS", "1 D2 3 SDO",
    "1 D2 3 G",  "1 D2 3 P",  "1 D2 3 TQ", "1 D2 3 TT", "1 D2 4 G",  "1 D2 4 P", "1 D2 4 TQ",
    "1 D2 4 TT", "1 D3 5 G",  "1 D3 5 P",  "1 D3 5 TQ", "1 D3 5 TT", "1 D3 6 G", "1 D3 6 P",
    "1 D3 6 TQ", "1 D3 6 TT", "1 D3 7 P",  "1 D3 7B P", "1 D3 7 TQ", "DASPA",    "FORME 3"};

// The same codes as CodesGrilleHistorique without the final "FORME 3", so position 27 exists there
// but not here. Spacing is part of the code: the D1 entries join year and letter ("1C"), whereas
// the general ones separate them ("3 G"), and a text comparison must keep that difference.
const QStringList CodesGrilleOrdinaires = {
    "1 D1 1C",   "1 D1 2C",   "1 D1 2S",   "1 D1 1D",   "1 D1 2D",   "1 D1 2DS", "1 D2 3 SDO",
    "1 D2 3 G",  "1 D2 3 P",  "1 D2 3 TQ", "1 D2 3 TT", "1 D2 4 G",  "1 D2 4 P", "1 D2 4 TQ",
    "1 D2 4 TT", "1 D3 5 G",  "1 D3 5 P",  "1 D3 5 TQ", "1 D3 5 TT", "1 D3 6 G", "1 D3 6 P",
    "1 D3 6 TQ", "1 D3 6 TT", "1 D3 7 P",  "1 D3 7B P", "1 D3 7 TQ", "DASPA"};

// Position 1 is the boy and 2 the girl; ArticlesSexe, CodesSexe and CodesSexe2 follow the same
// numbering, so one number picks the label, the article and the code.
const QStringList LibellesSexe = {"", "Garçon", "Fille"};

// For use before a noun that agrees with the pupil: 1 gives "Le" and 2 gives "La". No space
// follows the article, so whoever joins it to a word has to add one.
const QStringList ArticlesSexe = {"", "Le", "La"};

// The one-letter form of LibellesSexe: "F" is at 2, the position of "Fille". The masculine letter
// is not the initial of "Garçon", so the pair is linked by position only.
const QStringList CodesSexe = {"", "M", "F"};

// Shares its positions with Titres. Positions 1 and 2 also agree with the sex lists, but 3,
// "Mlle", has no counterpart there: a title number must not be used to index a sex list.
const QStringList TitresCourts = {"", "M", "Mme", "Mlle"};

// Full forms of TitresCourts: 2 is "Mme" there and "Madame" here. A title added to one list has to
// be added at the same position in the other.
const QStringList Titres = {"", "Monsieur", "Madame", "Mademoiselle"};

// Holds the same three entries as CodesSexe; a change to the numbering of the sexes has to be made
// in both.
const QStringList CodesSexe2 = {"", "M", "F"};

// The blank at 0 leaves room for an evaluation with no type; the two EAC kinds are at 1 and 2, and
// "UAA" at 3.
const QStringList TypesEvaluationUaa = {"", "EAC Form.", "EAC Cert.", "UAA"};

// Counts from 0 with no blank, so 0 is "Maternelle". Staff appear twice: the ordinary entry is at
// 3 and the second rate at 5, after the visitors, so a test for staff has to accept both positions
// and not a range.
const QStringList CategoriesConvive = {"Maternelle", "Primaire", "Secondaire",
                                       "Personnel",  "Visiteur", "Personnel (2e tarif)"};

// Runs backwards through the school year from "Juillet" at 0 to "Août" at 11, then forwards
// through four months of the following one, 12 to 15. In the first twelve, position i matches
// position 11 - i of MoisScolaires14: "Septembre" is 10 here and 1 there. The direction changes
// after 11, so a single subtraction does not cover the whole list.
const QStringList MoisRetrogrades = {"Juillet",
                                     "Juin",
                                     "Mai",
                                     "Avril",
                                     "Mars",
                                     "Février",
                                     "Janvier",
                                     "Décembre",
                                     "Novembre",
                                     "Octobre",
                                     "Septembre",
                                     "Août",
                                     "Août année suivante",
                                     "Septembre année suivante",
                                     "Octobre année suivante",
                                     "Novembre année suivante"};

// The school year in order, "Août" at 0 to "Juillet" at 11, followed by two months of the next
// one. Positions 12 and 13 carry a longer text to tell them from 0 and 1, so "Septembre" and
// "Septembre année suivante" are separate choices. They are the same two entries as 12 and 13 of
// MoisRetrogrades.
const QStringList MoisScolaires14 = {"Août",
                                     "Septembre",
                                     "Octobre",
                                     "Novembre",
                                     "Décembre",
                                     "Janvier",
                                     "Février",
                                     "Mars",
                                     "Avril",
                                     "Mai",
                                     "Juin",
                                     "Juillet",
                                     "Août année suivante",
                                     "Septembre année suivante"};

// Follows the order of the first twelve entries of MoisScolaires14, in lower case for use inside a
// sentence. A calendar month m is at (m + 4) % 12: January gives 5, August gives 0 and July gives
// 11. The two months of the following year have no entry here, so 11 is the last valid position.
const QStringList MoisScolairesMinuscules = {"août",     "septembre", "octobre", "novembre",
                                             "décembre", "janvier",   "février", "mars",
                                             "avril",    "mai",       "juin",    "juillet"};

// Calendar order with a blank at 0, so the position is the month number as QDate::month() returns
// it: 1 is "Janvier" and 12 "Décembre". An invalid QDate returns month 0 and so gives the blank.
const QStringList Mois = {"",        "Janvier", "Février",   "Mars",    "Avril",    "Mai",     "Juin",
                          "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

// The week starts on Sunday at 1 and ends on Saturday at 7. QDate::dayOfWeek() counts from Monday,
// so its result needs converting with day % 7 + 1: Monday 1 becomes 2, "Lundi", and Sunday 7
// becomes 1, "Dimanche".
const QStringList Jours = {"", "Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"};

// Counts from 0 to 14 in an order of its own. A few positions happen to agree with
// ModulesDocuments, such as "Stage" at 7, but most do not: "Personnel" is 12 here and 9 there. A
// number taken from one list must not be used in the other.
const QStringList ModulesDroits = {"Signalétique", "Absences",       "Bulletins",     "Certificats",
                                   "Discipline",   "Etablissement",  "Prêt du livre", "Stage",
                                   "Direction",    "Frais Scolaire", "Repas",         "Lumeval",
                                   "Personnel",    "Garderie",       "Activité"};

// Abbreviations for FormesSections at the same positions, 1 to 6. The second letter gives the
// section: 1 to 3 end in "T" for transition, and 4 to 6 end in "Q" for qualification.
const QStringList CodesFormeSection = {"", "GT", "TT", "AT", "TQ", "AQ", "PQ"};

// Full names for CodesFormeSection, form and section in one text: "AQ" at 5 gives "Artistique de
// qualification". Not every combination exists: the general form appears only with transition and
// the professional one only with qualification, so a position cannot be computed from separate
// form and section numbers.
const QStringList FormesSections = {"",
                                    "Général de transition",
                                    "Technique de transition",
                                    "Artistique de transition",
                                    "Technique de qualification",
                                    "Artistique de qualification",
                                    "Professionnel de qualification"};

// The position is the year of study: 3 gives "3e année". Year 7 is the last, and 0 is blank.
const QStringList AnneesEtude = {"",         "1re année", "2e année", "3e année",
                                 "4e année", "5e année",  "6e année", "7e année"};

// The session number is the position, 1 or 2, and 0 stands for none.
const QStringList PeriodesExamen = {"", "1ère Session", "2ème Session"};

// Short forms of TypesEnseignementMasculin, position by position from 0 to 11: "TTR" at 4 is
// "technique de transition". The last two, at 10 and 11, have no feminine counterpart, because
// TypesEnseignementFeminin stops at 9.
const QStringList AbrevTypesEnseignement = {"",           "G",       "P",      "TQ",    "TTR",
                                            "CEFA",       "Commune", "Compl.", "Diff.", "Diff. Compl.",
                                            "maternelle", "primaire"};

// Holds the section alone, in lower case, to go after a form from Formes or FormesFeminin. Its
// numbers, 1 and 2, are unrelated to those of FormesSections, which merges form and section.
const QStringList Sections = {"", "transition", "qualification"};

// Uses the numbering of Formes, with position 4 written "professionnelle". This is not the
// numbering of the TypesEnseignement lists, where the professional type is at 2.
const QStringList FormesFeminin = {"", "général", "technique", "artistique", "professionnelle"};

// Numbers the four forms without regard to the section: "technique" is 2 whether it leads to
// transition or to qualification. The TypesEnseignement lists split that case in two, at 3 and 4,
// so converting to them needs the section as well.
const QStringList Formes = {"", "général", "technique", "artistique", "professionnel"};

// Headings exist for positions 1 to 5 only, fewer than the teaching types listed in
// AbrevTypesEnseignement, so a type number above 5 must be caught before it is used here. The
// entry at 4 is in lower case while the others are capitals, so a caller cannot rely on one style.
const QStringList TitresEnseignement = {"",
                                        "ENSEIGNEMENT GENERAL",
                                        "ENSEIGNEMENT PROFESSIONNEL",
                                        "ENSEIGNEMENT TECHNIQUE",
                                        "enseignement général de transition",
                                        "ENSEIGNEMENT EN ALTERNANCE"};

// The feminine wording of TypesEnseignementMasculin for positions 0 to 9, so that 8 gives
// "différenciée" here and "différencié" there. It has no entry for 10 and 11: a number that may be
// one of those needs a check before the lookup, since reading past the end with at() or [] is not
// allowed.
const QStringList TypesEnseignementFeminin = {"",
                                              "générale",
                                              "professionnelle",
                                              "technique de qualification",
                                              "technique de transition",
                                              "en alternance",
                                              "commune",
                                              "complémentaire",
                                              "différenciée",
                                              "différenciée complémentaire"};

// Covers all the positions of AbrevTypesEnseignement, 0 to 11. Entries such as "en alternance" and
// "technique de transition" are the same in both genders, but they are still present in both lists
// to keep the numbering equal.
const QStringList TypesEnseignementMasculin = {"",
                                               "général",
                                               "professionnel",
                                               "technique de qualification",
                                               "technique de transition",
                                               "en alternance",
                                               "commun",
                                               "complémentaire",
                                               "différencié",
                                               "différencié complémentaire",
                                               "maternel",
                                               "primaire"};

// The blank at 0 keeps an ungraded item apart from the first grade: "I" is 1 and "E" is 5.
const QStringList EchelleVisaEmploi = {"", "I", "F", "S", "B", "E"};

// Counts from 0 with no blank, so "V" is at 0 and a missing mark has to be represented some other
// way. The last code, "NC", has two characters, so these codes cannot be handled as single
// letters.
const QStringList CodesCoteBulletin = {"V", "J", "O", "B", "A", "NC"};

// Counts from 0, and the codes have one, two and three letters. "NV" and "ECV" both contain "V",
// so a code has to be compared whole and not searched for inside a text.
const QStringList CodesValidation = {"V", "NV", "ECV"};

// Counts from 0, so the position is the letter's distance from "A": "C" gives 2 and "E" gives 4.
const QStringList EchelleAE = {"A", "B", "C", "D", "E"};

// Matches EchelleAE from 0 to 3 but ends with "R" at 4. The distance from "A" no longer gives the
// position for that letter, which has to be looked up in the list.
const QStringList EchelleABCDR = {"A", "B", "C", "D", "R"};

// Pairs with LibellesOfficielsAnnee, 0 to 15, and holds two families of codes: 1 to 8 are short
// codes, and 9 to 15 are the first seven codes of CodesGrilleOrdinaires. Their order differs from
// that list, "1 D1 2S" being 13 here but 2 there, so a grid code must be searched by its text and
// not by its grid position.
const QStringList CodesOfficielsAnnee = {"",        "G11OB",   "G12",      "G11AD",     "P12",     "G11OC",
                                         "G13",     "2DS",     "3SDO",     "1 D1 1C",   "1 D1 2C", "1 D1 1D",
                                         "1 D1 2D", "1 D1 2S", "1 D1 2DS", "1 D2 3 SDO"};

// Labels for CodesOfficielsAnnee, each with its article so that it can go straight into a
// sentence. Texts repeat because both code families describe the same years: "G11OB" at 1 and "1
// D1 1C" at 9 both give "la première année commune". Going back from label to code is therefore
// ambiguous, and indexOf() would return the short code's position.
const QStringList LibellesOfficielsAnnee = {"",
                                            "la première année commune",
                                            "la deuxième année commune",
                                            "la première année différenciée",
                                            "la deuxième année différenciée",
                                            "l'année complémentaire organisée à l'issue de la première année",
                                            "l'année complémentaire organisée à l'issue de la deuxième année",
                                            "l'année différenciée supplémentaire",
                                            "la troisième année de différenciation et d'orientation",
                                            "la première année commune",
                                            "la deuxième année commune",
                                            "la première année différenciée",
                                            "la deuxième année différenciée",
                                            "l'année supplémentaire organisée à l'issue de la deuxième année",
                                            "l'année différenciée supplémentaire",
                                            "la troisième année de différenciation et d'orientation"};

// Gives the decision numbering, 0 to 30, that the other decision lists follow: 1 is "AOA" and 4 is
// "AOC". "Eprv" appears at both 23 and 30, so a search by text stops at 23 and cannot reach 30;
// the number has to be kept to tell the two apart. A new decision goes at the end, with an entry
// in each decision list.
const QStringList DecisionsCodes = {
    "",      "AOA",   "AOB",     "AJO",      "AOC",           "2C",    "1S",   "2S",   "1C",
    "2DIF",  "3FS",   "CE1D",    "2DIFC",    "C3D",           "2CPIA", "3SDO", "CEFA", "CEB",
    "3TQ/P", "3SD/P", "A.I.E.O", "A.I.E.S.", "Attest. freq.", "Eprv",  "ARéo", "C2D",  "Rap. compét.",
    "DFPC",  "6e",    "Der.5e",  "Eprv"};

// Short labels in the order of DecisionsCodes, the same for boys and girls because most are nouns.
// They are indexed by the decision itself, without the offsets that the lists built by
// DecisionWording need: decision 16, "CEFA", is read at 16 and gives "Orient° en alternance".
const QStringList DecisionsCourtes = {"",
                                      "AOA",
                                      "AOB",
                                      "Ajournement",
                                      "AOC",
                                      "Passage en 2e commune",
                                      "Orientation en 1re année compl.",
                                      "Orient° 2e supplémentaire",
                                      "Passage en 1re année commune",
                                      "Passage en 2e année différenciée",
                                      "Passage en 3e année FS",
                                      "Réussite du 1er degré",
                                      "Passage en 2e différenciée comp.",
                                      "Orientation vers la C3D",
                                      "Passage en 2e commune avec PIA",
                                      "Orient° vers la 3e SDO",
                                      "Orient° en alternance",
                                      "Obtient le CEB",
                                      "Orient° vers une 3e TQ ou P",
                                      "Orient° vers une 3e SDO ou P",
                                      "Attest. réinsert. ens. ordinaire",
                                      "Attest. réinsert. ens. spécialisé",
                                      "Attestation de fréquentation",
                                      "Epreuve de remise à niveau",
                                      "ARéO",
                                      "Orientation vers la C2D",
                                      "Rapport de compétence",
                                      "Orientation vers le DFPC",
                                      "Progression normale",
                                      "Dérog. pour recommencer une 5e",
                                      "Epreuve de remise à niveau"};

// Labels that cover both sexes in one text, mostly by writing "(e)", so the decision number is the
// index and no offset applies. Some entries hold trailing spaces, as at 3, so compare these texts
// only after trimming, or better, compare the numbers.
const QStringList DecisionsLibelles = {"",
                                       "Admis(e)",
                                       "Admis(e) avec restriction",
                                       "Ajourné(e)  ",
                                       "Refusé(e)",
                                       "Passage en 2e année commune",
                                       "Orienté(e) en 1re année compl.",
                                       "Orienté(e) en 2e année compl.",
                                       "Admis en 1re année commune",
                                       "Admis en 2e année différenciée",
                                       "Passage en 3e année FS",
                                       "Réussite du 1er degré",
                                       "Passage en 2e année différenciée complémentaire",
                                       "Orientation vers la C3D",
                                       "Passage en 2e commune + PIA",
                                       "Orientation vers la 3e SDO",
                                       "Orienté(e) vers l'alternance",
                                       "Obtient le CEB",
                                       "Orienté(e) vers une 3e TQ ou 3e P",
                                       "Orienté(e) vers une 3e SDO ou 3e P",
                                       "Attest. réinsert. ens. ordinaire",
                                       "Attest. réinsert. ens. spécialisé",
                                       "Attestation de fréquentation",
                                       "Epreuve de remise à niveau",
                                       "Réorientation",
                                       "Orientation vers la C2D",
                                       "Rapport de compétence",
                                       "Orientation vers le DFPC",
                                       "Progression normale",
                                       "Dérog. pour recommencer une 5e",
                                       "Epreuve de remise à niveau"};

// Wording by decision number, 0 to 30, where 1 gives "Obtenu" and 4 "Pas obtenu". Positions 18 and
// 19 are deliberately present as blanks: they hold the places of "3TQ/P" and "3SD/P", and without
// them decision 20 and those after it would be read two places too far. Code that prints from here
// has to cope with an empty text for a real decision.
const QStringList DecisionsCertificat = {"",
                                         "Obtenu",
                                         "AOB",
                                         "Ajourné",
                                         "Pas obtenu",
                                         "2C",
                                         "1S",
                                         "2S",
                                         "1C",
                                         "2DIF",
                                         "3FS",
                                         "CE1D",
                                         "2DIFC",
                                         "C3D",
                                         "2C PIA",
                                         "3SDO",
                                         "CEFA",
                                         "Obtenu ap. analyse",
                                         "",
                                         "",
                                         "Attest. réinsert. ens. ordinaire",
                                         "Attest. réinsert. ens. spécialisé",
                                         "Attestation de fréquentation",
                                         "Epreuve de remise à niveau",
                                         "Réorientation",
                                         "C2D",
                                         "Rapport de compétence",
                                         "DFPC",
                                         "Progression normale",
                                         "Dérog. pour recommencer une 5e",
                                         "Epreuve de remise à niveau"};

// Sentence endings to put after the pupil's name, most starting with a verb, masculine block
// first. Decision 8 gives "est admis en 1re année commune." at 31 + 8 = 39 and "est admise en 1re
// année commune." at 62 + 8 = 70. Decisions 2 and 3 end with a colon and a space, for the
// subdivisions or subjects to follow. Their text spans two lines with no comma between them, so
// that C++ joins the pieces; a comma there would create an extra entry and shift the decisions
// behind it.
const QStringList PhrasesDecision =
    DecisionWording({"est admis dans la classe supérieure.",
                     "est admis avec restrictions,  l'élève est admis dans la classe supérieure sauf pour la "
                     "(les) sudvision(s) : ",
                     "est ajourné : il doit, pour être admis dans la classe supérieure, réussir, en 2e "
                     "session, un examen portant sur la (les) discipline(s) suivante(s) : ",
                     "est refusé, l'élève n'a pas terminé l'année avec fruit;",
                     "est admis en 2e année commune.",
                     "est orienté vers la 1ère année complémentaire.",
                     "est orienté vers la 2e année supplémentaire.",
                     "est admis en 1re année commune.",
                     "est admis en 2e année différenciée.",
                     "est orienté en 3e année dans les formes et sections",
                     "a réussi le 1er degré.",
                     "est admis en 2e année différenciée supplémentaire.",
                     "est orienté vers la C3D.",
                     "est admis en 2e année commune avec PIA.",
                     "est orienté vers la 3e SDO.",
                     "est orienté vers l'enseignement en alternance.",
                     "obtient le CEB après analyse de son dossier.",
                     "est orienté vers la 3e TQ ou la 3e professionnelle.",
                     "est orienté vers une 3e SDO ou une 3e professionnelle.",
                     "reçoit l'attestation de réinsertion dans l'enseignement ordinaire.",
                     "reçoit l'attestation de réinsertion dans l'enseignement spécialisé.",
                     "reçoit l'attestation de fréquentation.",
                     "Epreuve de remise à niveau.",
                     "est réorienté.",
                     "est orienté vers la C2D.",
                     "reçoit un rapport de compétence.",
                     "est orienté vers le DFPC.",
                     "est en progression normale.",
                     "est en demande de dérogation pour recommencer une 5e année",
                     "Epreuve de remise à niveau."},
                    {"est admise dans la classe supérieure.",
                     "est admise avec restrictions,  l'élève est admise dans la classe supérieure sauf pour "
                     "la (les) sudvision(s) : ",
                     "est ajournée : elle doit, pour être admise dans la classe supérieure, réussir, en 2e "
                     "session, un examen portant sur la (les) discipline(s) suivante(s) : ",
                     "est refusée, l'élève n'a pas terminé l'année avec fruit;",
                     "est admise en 2e année commune.",
                     "est orientée vers la 1ère année complémentaire.",
                     "est orientée vers la 2e année supplémentaire.",
                     "est admise en 1re année commune.",
                     "est admise en 2e année différenciée.",
                     "est orientée en 3e année dans les formes et sections",
                     "a réussi le 1er degré.",
                     "est admise en 2e année différenciée supplémentaire.",
                     "est orientée vers la C3D.",
                     "est admise en 2e année commune avec PIA.",
                     "est orientée vers la 3e SDO.",
                     "est orientée vers l'enseignement en alternance.",
                     "obtient le CEB après analyse de son dossier.",
                     "est orientée vers la 3e TQ ou la 3e professionnelle.",
                     "est orientée vers une 3e SDO ou une 3e professionnelle.",
                     "reçoit l'attestation de réinsertion dans l'enseignement ordinaire.",
                     "reçoit l'attestation de réinsertion dans l'enseignement spécialisé.",
                     "reçoit l'attestation de fréquentation.",
                     "Epreuve de remise à niveau.",
                     "est réorientée.",
                     "est orientée vers la C2D.",
                     "reçoit un rapport de compétence.",
                     "est orientée vers le DFPC.",
                     "est en progression normale.",
                     "est en demande de dérogation pour recommencer une 5e année",
                     "Epreuve de remise à niveau."});

// Same layout and numbering as PhrasesDecision, with some endings worded differently. Decisions 23
// and 30 are full predicates here, "se voit proposer...", so they read correctly after a name,
// whereas PhrasesDecision has only the noun. A correction to a sentence common to both lists has
// to be made in four places: two genders in each list.
const QStringList PhrasesDecision2 =
    DecisionWording({"est admis dans la classe supérieure.",
                     "est admis avec restrictions,  l'élève est admis dans la classe supérieure sauf pour la "
                     "(les) sudvision(s) : ",
                     "est ajourné : il doit, pour être admis dans la classe supérieure, réussir, en 2e "
                     "session, un examen portant sur la (les) discipline(s) suivante(s) : ",
                     "est refusé, l'élève n'a pas terminé l'année avec fruit;",
                     "est admis en 2e année commune.",
                     "est orienté vers la 1ère année complémentaire.",
                     "est orienté vers la 2e année supplémentaire.",
                     "est admis en 1re année commune.",
                     "est admis en 2e année différenciée.",
                     "est orienté en 3e année dans les formes et sections.",
                     "a réussi le 1er degré.",
                     "est admis en 2e année différenciée supplémentaire.",
                     "est orienté vers la C3D.",
                     "est admis en 2e année commune avec PIA.",
                     "est orienté vers la 3e SDO.",
                     "est orienté vers l'enseignement en alternance.",
                     "obtient le CEB après analyse de son dossier.",
                     "est orienté vers la 3e TQ ou la 3e professionnelle.",
                     "est orienté vers une 3e SDO ou une 3e professionnelle.",
                     "reçoit l'attestation de réinsertion dans l'enseignement ordinaire.",
                     "reçoit l'attestation de réinsertion dans l'enseignement spécialisé.",
                     "reçoit l'attestation de fréquentation.",
                     "se voit proposer une epreuve de remise à niveau.",
                     "est réorienté",
                     "est orienté vers la C2D.",
                     "reçoit un rapport de compétence.",
                     "est orienté vers le DFPC",
                     "est en progression normale.",
                     "est en demande de dérogation pour recommencer une 5e année.",
                     "se voit proposer une epreuve de remise à niveau."},
                    {"est admise dans la classe supérieure.",
                     "est admise avec restrictions,  l'élève est admise dans la classe supérieure sauf pour "
                     "la (les) sudvision(s) : ",
                     "est ajournée : elle doit, pour être admise dans la classe supérieure, réussir, en 2e "
                     "session, un examen portant sur la (les) discipline(s) suivante(s) : ",
                     "est refusée, l'élève n'a pas terminé l'année avec fruit;",
                     "est admise en 2e année commune.",
                     "est orientée vers la 1ère année complémentaire.",
                     "est orientée vers la 2e année supplémentaire.",
                     "est admise en 1re année commune.",
                     "est admise en 2e année différenciée.",
                     "est orientée en 3e année dans les formes et sections.",
                     "a réussi le 1er degré.",
                     "est admise en 2e année différenciée supplémentaire.",
                     "est orientée vers la C3D.",
                     "est admise en 2e année commune avec PIA.",
                     "est orientée vers la 3e SDO.",
                     "est orientée vers l'enseignement en alternance.",
                     "obtient le CEB après analyse de son dossier.",
                     "est orientée vers la 3e TQ ou la 3e professionnelle.",
                     "est orientée vers une 3e SDO ou une 3e professionnelle.",
                     "reçoit l'attestation de réinsertion dans l'enseignement ordinaire.",
                     "reçoit l'attestation de réinsertion dans l'enseignement spécialisé.",
                     "reçoit l'attestation de fréquentation.",
                     "se voit proposer une epreuve de remise à niveau.",
                     "est réorientée",
                     "est orientée vers la C2D.",
                     "reçoit un rapport de compétence.",
                     "est orientée vers le DFPC.",
                     "est en progression normale.",
                     "est en demande de dérogation pour recommencer une 5e année.",
                     "se voit proposer une epreuve de remise à niveau."});

// Short forms in the two-block layout, indexed by offset plus decision: decision 3 is "Ajourné" at
// 34 and "Ajournée" at 65. Wordings that do not vary, such as "AOB" or "Obtient le CEB", are still
// repeated in the feminine block, because leaving one out would move the feminine texts after it.
// Positions 0 to 31 are blank, so a decision number used without its offset prints nothing instead
// of a wrong text.
const QStringList DecisionsBulletin = DecisionWording({"Admis",
                                                       "AOB",
                                                       "Ajourné",
                                                       "Refusé",
                                                       "Admis en 2C",
                                                       "Orienté 1re Compl.",
                                                       "Orienté 2e Suppl.",
                                                       "Admis en 1re Commune      ",
                                                       "Admis en 2e différenciée",
                                                       "Admis en 3e année FS",
                                                       "Réussite du 1er degré",
                                                       "Orienté en 2e différenciée compl.",
                                                       "Orienté vers la C3D",
                                                       "Admis en 2C avec PIA",
                                                       "Orienté vers la 3e SDO",
                                                       "Orienté vers l'alternance",
                                                       "Obtient le CEB",
                                                       "Orienté vers une 3e TQ ou P",
                                                       "Orienté vers une 3e SDO ou P",
                                                       "Attest. réinsert. ens. ordinaire",
                                                       "Attest. réinsert. ens. spécialisé",
                                                       "Attestation de fréquentation",
                                                       "Epreuve de remise à niveau",
                                                       "ARéO",
                                                       "Orienté vers la C2D",
                                                       "Rapport de compétence",
                                                       "Orienté vers le DFPC",
                                                       "Progression normale",
                                                       "Dérog. 5e année",
                                                       "Epreuve de remise à niveau"},
                                                      {"Admise",
                                                       "AOB",
                                                       "Ajournée",
                                                       "Refusée",
                                                       "Admise en 2C",
                                                       "Orientée 1re Compl.",
                                                       "Orientée 2e Suppl.",
                                                       "Admise en 1re année commune",
                                                       "Admise en 2e année différenciée",
                                                       "Admise en 3e année FS",
                                                       "Réussite du 1er degré",
                                                       "Orientée en 2e différenciée compl.",
                                                       "Orientée vers la C3D",
                                                       "Admise en 2C avec PIA",
                                                       "Orientée vers la 3e SDO",
                                                       "Orientée vers l'alternance",
                                                       "Obtient le CEB",
                                                       "Orientée vers une 3e TQ ou P",
                                                       "Orientée vers une 3e SDO ou P",
                                                       "Attest. réinsert. ens. ordinaire",
                                                       "Attest. réinsert. ens. spécialisé",
                                                       "Attestation de fréquentation",
                                                       "Epreuve de remise à niveau",
                                                       "ARéO",
                                                       "Orientée vers la C2D",
                                                       "Rapport de compétence",
                                                       "Orientée vers le DFPC",
                                                       "Progression normale",
                                                       "Dérog. 5e année",
                                                       "Epreuve de remise à niveau"});

// Longer counterpart of DecisionsBulletin with the same positions, so one computed index serves
// either list and the choice between them is only a matter of room. Decision 27 shows the
// difference: "Orienté vers le DFPC" there and "Orienté vers le dispositif de fin de parcours
// compl." here, both at 31 + 27 = 58. Its feminine form is at 62 + 27 = 89. The texts have no
// final full stop, unlike most sentences of PhrasesDecision.
const QStringList DecisionsBulletinLongues =
    DecisionWording({"Admis",
                     "Admis avec restrictions",
                     "Ajourné",
                     "Refusé",
                     "Admis en 2e année commune",
                     "Orienté vers la 1re année complémentaire",
                     "Orienté vers la 2e année supplémentaire",
                     "Admis en 1ère année commune",
                     "Admis en 2e année différenciée",
                     "Orienté en 3e année dans les formes et sections",
                     "Réussite du 1er degré",
                     "Admis en 2e année différenciée supplémentaire",
                     "Orienté vers la C3D",
                     "Admis en 2e année commune avec PIA",
                     "Orienté vers la 3e SDO",
                     "Orienté vers l'enseignement en alternance",
                     "Obtient le CEB après analyse de son dossier",
                     "Orienté vers la 3e TQ ou la 3e professionnelle",
                     "Orienté vers une 3e SDO ou une 3e professionnelle",
                     "Attest. de réinsertion dans l'enseignement ordinaire",
                     "Attest. de réinsertion dans l'enseignement spécialisé",
                     "Attestation de fréquentation",
                     "Epreuve de remise à niveau",
                     "Réorienté",
                     "Orienté vers la C2D",
                     "Reçoit un rapport de compétence",
                     "Orienté vers le dispositif de fin de parcours compl.",
                     "Progression normale",
                     "Dérogation pour recommencer une 5e année",
                     "Epreuve de remise à niveau"},
                    {"Admise",
                     "Admise avec restrictions",
                     "Ajournée",
                     "Refusée",
                     "Admise en 2e année commune",
                     "Orientée vers la 1ère année complémentaire",
                     "Orientée vers la 2e année supplémentaire",
                     "Admise en 1re année commune",
                     "Admise en 2e année différenciée",
                     "Orientée en 3e année dans les formes et sections",
                     "Réussite du 1er degré",
                     "Admise en 2e année différenciée supplémentaire",
                     "Orientée vers la C3D",
                     "Admise en 2e année commune avec PIA",
                     "Orientée vers la 3e SDO",
                     "Orientée vers l'enseignement en alternance",
                     "Obtient le CEB après analyse de son dossier",
                     "Orientée vers la 3e TQ ou la 3e professionnelle",
                     "Orientée vers une 3e SDO ou une 3e professionnelle",
                     "Attest. de réinsertion dans l'enseignement ordinaire",
                     "Attest. de réinsertion dans l'enseignement spécialisé",
                     "Attestation de fréquentation",
                     "Epreuve de remise à niveau",
                     "Réorientée",
                     "Orientée vers la C2D",
                     "Reçoit un rapport de compétence",
                     "Orientée vers le dispositif de fin de parcours compl.",
                     "Progression normale",
                     "Dérogation pour recommencer une 5e année",
                     "Epreuve de remise à niveau"});
