#!/usr/bin/env python3
# Writes notices/THIRD-PARTY-NOTICES.txt from the licence texts on this
# machine: Debian's copyright files of the linked libraries, the JUCE module
# sources, the common GPL text and the typeface's licence cached by setup.sh.
# Run it again after the linked libraries or modules change:
#   python3 scripts/notices.py notices/THIRD-PARTY-NOTICES.txt
import os, re, textwrap, sys
ROOT=os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC='/usr/share/doc'
JM='/usr/share/juce/modules'
W=78
RULE='='*W

def paragraphs(path):
    text=open(path,encoding='utf-8').read()
    return re.split(r'\n\s*\n(?=\S)', text)

def standalone(path, name):
    """Body of the stand-alone 'License: name' paragraph (or the longest body for it)."""
    best=None
    for p in paragraphs(path):
        lines=p.split('\n')
        for i,l in enumerate(lines):
            if l.strip()==f'License: {name}':
                body=[]
                for m in lines[i+1:]:
                    if not m.startswith(' '): break
                    body.append('' if m.strip()=='.' else m[1:].rstrip())
                if body and (best is None or len(body)>len(best)): best=body
    assert best, (path,name)
    if all(l.startswith('*') for l in best if l):
        best=[re.sub(r'^\* ?','',l) for l in best]
    return '\n'.join(best).strip('\n')

def asciify(s):
    rep={'\u2018':"'",'\u2019':"'",'\u201c':'"','\u201d':'"','\u2013':'-','\u2014':'--','\u00a9':'(C)','\u00fc':'ue','\u00f6':'oe','\u00e4':'ae','\u00e9':'e','\u00e8':'e','\u2026':'...','\u00a0':' ','\u00ae':'(R)','\u00f8':'o','\u00c9':'E','\u00e1':'a','\u00ed':'i','\u00f3':'o','\u00fa':'u','\u00e7':'c','\u00df':'ss'}
    out=''.join(rep.get(c,c) for c in s)
    bad=[c for c in out if ord(c)>126]
    assert not bad, set(bad)
    return out.replace('\t','    ')

def fill_item(lines):
    first=lines[0]
    ind=re.match(r'\s*(?:[*-]|\d+\.)?\s*',first).group(0)
    return textwrap.fill(' '.join(l.strip() for l in lines),W,
        initial_indent=first[:len(first)-len(first.lstrip())],subsequent_indent=' '*len(ind),
        break_long_words=False,break_on_hyphens=False)

def reflow(block):
    lines=block.split('\n')
    if all(len(l)<=W for l in lines): return block
    items=[]
    for l in lines:
        if re.match(r'\s*(?:[*-]|\d+\.)\s',l) or not items: items.append([l])
        else: items[-1].append(l)
    return '\n'.join(fill_item(i) for i in items)

def wrap(s):
    return '\n\n'.join(reflow(b) for b in re.split(r'\n\s*\n',s))

def para(s):
    return textwrap.fill(' '.join(s.split()),W)

def section(n,name,lic,body):
    return f'{RULE}\n{n}. {name}\n   Licence: {lic}\n{RULE}\n\n{body.strip()}\n'

def sub(title,body):
    return f'--- {title} ' + '-'*max(3,W-len(title)-5) + f'\n\n{body.strip()}\n'

def strip_comment(path):
    lines=[]
    for l in open(path,encoding='utf-8'):
        l=l.rstrip('\n').rstrip()
        if l.startswith('//-'): continue
        if l.startswith('// '): l=l[3:]
        elif l.startswith('//'): l=l[2:]
        l=l.rstrip()
        if l=='LICENSE': continue
        lines.append(l)
        if l.startswith('(c) ') or l.startswith('a) '): lines.append('')
    return '\n'.join(lines).strip()

def juce_isc():
    lines=open(f'{JM}/juce_core/juce_core.h').read().split('\n')[4:18]
    return textwrap.dedent('\n'.join(lines)).strip()

gpl3=open('/usr/share/common-licenses/GPL-3').read().strip()
ofl=open(os.path.join(ROOT,'.cache/fonts/OFL.txt')).read().replace('\r\n','\n').strip()

comps=[]
# 1. JUCE
juce=[para("QM-K7 Corvane Comp is built with the JUCE framework, version 7.0.5, "
 "as packaged by Debian. JUCE is used under the GNU General Public License, "
 "version 3, whose full text closes this section.")+'\n\n'
 "Copyright (C) 2015-2022 Raw Material Software Limited\n\n"
 +para("The modules juce_core, juce_events, juce_audio_basics and "
 "juce_audio_devices are also licensed under the ISC licence:")+'\n\n'+juce_isc()+'\n\n'
 +para("Debian's JUCE does not carry the copies of zlib, libpng, libjpeg, FLAC "
 "and Ogg Vorbis that JUCE otherwise contains; the product uses the system's "
 "libraries instead (section 4). The LV2 host libraries serd, sord, sratom "
 "and lilv that come with JUCE are not compiled into the product.")+'\n',
 sub('VST3 SDK (in the VST3 plug-in)', para("The VST3 plug-in contains parts of the VST3 SDK, used under the GNU "
   "General Public License, version 3. VST is a trademark of Steinberg Media Technologies GmbH.")
   +'\n\n'+strip_comment(f'{JM}/juce_audio_processors/format_types/VST3_SDK/LICENSE.txt')
   +'\n\nThe files of the SDK\'s "base" and "public.sdk" folders carry this licence:\n\n'
   +strip_comment(f'{JM}/juce_audio_processors/format_types/VST3_SDK/base/LICENSE.txt')),
 sub('LV2 (in the LV2 plug-in)', para("The LV2 plug-in is built with the headers of the LV2 plug-in standard:")+'\n\n'
   +open(f'{JM}/juce_audio_processors/format_types/LV2_SDK/lv2/COPYING').read().strip()),
 sub('PreSonus plug-in extensions (in the VST3 plug-in)', para("The VST3 plug-in uses interface "
   "declarations written and placed in the public domain by PreSonus Software Ltd.")),
 sub('GNU General Public License, version 3', gpl3),
]
comps.append(('JUCE','GNU General Public License, version 3 (parts ISC)','\n'.join(juce)))

sodium=(para("The update checker verifies the signature of the update manifest with "
 "libsodium, which the product loads from the system (libsodium.so.23).")+'\n\n'
 "Copyright (C) 2013-2017 Frank Denis <j at pureftpd dot org>\n\n"
 +standalone(f'{DOC}/libsodium23/copyright','ISC')+'\n\n'
 +sub('Parts of libsodium under the BSD-2-clause licence',
   "Copyright (C) 2005-2009 Colin Percival\nCopyright (C) 2012-2013 Alexander Peslyak\n\n"
   +standalone(f'{DOC}/libsodium23/copyright','BSD-2-clause')))
comps.append(('libsodium','ISC licence (parts BSD-2-clause)',sodium))

comps.append(('DM Sans typeface','SIL Open Font License, version 1.1',
 para("The editor's text is set in DM Sans Regular and Bold, embedded in the product.")+'\n\n'+ofl))

def syslib(title,copyright_,lic_file,lic_name,extra=''):
    body=(extra+'\n\n' if extra else '')+copyright_+'\n\n'+standalone(f'{DOC}/{lic_file}/copyright',lic_name)
    return sub(title,body)

system=[para("The plug-ins and the standalone application load these libraries from the "
 "system at run time; they are not part of the product's files. Their "
 "notices follow.")+'\n\n'
 "  libfreetype.so.6      FreeType               FreeType License\n"
 "  libpng16.so.16        libpng                 libpng licence\n"
 "  libjpeg.so.62         libjpeg-turbo          IJG and BSD-3-clause\n"
 "  libz.so.1             zlib                   zlib licence\n"
 "  libFLAC.so.12         FLAC                   BSD-3-clause\n"
 "  libogg.so.0           Ogg                    BSD-3-clause\n"
 "  libvorbis*.so         Vorbis                 BSD-3-clause\n"
 "  libcurl-gnutls.so.4   curl                   curl licence\n"
 "  libasound.so.2        ALSA library           LGPL 2.1 or later\n"
 "                        (standalone application only)\n"
 "  libstdc++, libgcc_s   GCC runtime            GPL 3 with the GCC Runtime\n"
 "                                               Library Exception\n"
 "  libc, libm            GNU C Library          LGPL 2.1 or later\n\n"
 +para("libcurl in turn loads the libraries it is built with (GnuTLS, Nettle, "
 "nghttp2, libidn2, libssh2, librtmp, libpsl, Kerberos, OpenLDAP, zstd, "
 "Brotli and others), under their own licences.")+"\n",
 sub('FreeType', "Portions of this software are copyright (C) 1996-2022 The FreeType\nProject (www.freetype.org). All rights reserved."),
 syslib('libpng','Copyright (C) 1995-2022 The PNG Reference Library Authors.','libpng16-16','libpng'),
 syslib('libjpeg-turbo','This software is based in part on the work of the Independent JPEG Group.\n\nCopyright (C) 2009-2020 D. R. Commander','libjpeg62-turbo','BSD-3-clause'),
 syslib('zlib','Copyright (C) 1995-2013 Jean-loup Gailly and Mark Adler','zlib1g','Zlib'),
 syslib('FLAC','Copyright (C) 2000-2009 Josh Coalson\nCopyright (C) 2011-2022 Xiph.Org Foundation','libflac12','BSD-3-clause'),
 syslib('Ogg','Copyright (C) 1994-2020 the Xiph.Org Foundation','libogg0','BSD-3-clause'),
 syslib('Vorbis','Copyright (C) 2002-2020 Xiph.org Foundation','libvorbis0a','BSD-3-Clause'),
 syslib('curl','Copyright (C) 1997-2022 Daniel Stenberg, <daniel@haxx.se>, et al.','libcurl3-gnutls','curl'),
]
comps.append(('System libraries','various; see each library below','\n'.join(system)))

head=("Third-party notices for QM-K7 Corvane Comp\n\n"
 "QM-K7 Corvane Comp contains or uses the components listed below. Their\n"
 "licences ask that the following notices accompany every copy of it.\n\n"
 "Contents\n\n"+''.join(f'  {i}. {n}\n' for i,(n,_,_) in enumerate(comps,1)))
out=head+''.join('\n'+section(i,n,l,b) for i,(n,l,b) in enumerate(comps,1))
out=wrap(asciify(out))
out='\n'.join(l.rstrip() for l in out.split('\n'))
out=re.sub(r'\n{3,}','\n\n',out).strip()+'\n'
open(sys.argv[1],'w',newline='\n').write(out)
